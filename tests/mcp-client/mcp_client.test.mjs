// The official MCP TypeScript SDK client against tessmar's MCP server (the
// real engine and server, started by the program named in MCP_TEST_SERVER).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { once } from 'node:events';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const FIRST_TOKEN = 'first-token-5f1c9a';
const INSTRUCTIONS = 'tessmar MCP 服务。示例工具：ping（连通性）、get_settings（只读设置快照）。';

let server;
let lines;
let endpoint;
const open = [];

async function readLine() {
  const { value, done } = await lines.next();
  assert.ok(!done, 'the server program ended early');
  return value;
}

async function command(word) {
  server.stdin.write(word + '\n');
  return readLine();
}

async function connect(token) {
  const client = new Client({ name: 'tessmar-sdk-test', version: '1.0.0' });
  const transport = new StreamableHTTPClientTransport(endpoint, {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
    reconnectionOptions: { maxRetries: 0, initialReconnectionDelay: 1000, maxReconnectionDelay: 1000, reconnectionDelayGrowFactor: 1 },
  });
  client.onerror = () => {};
  await client.connect(transport);
  open.push(client);
  return { client, transport };
}

before(async () => {
  assert.ok(process.env.MCP_TEST_SERVER, 'MCP_TEST_SERVER names the server program');
  server = spawn(process.env.MCP_TEST_SERVER, [FIRST_TOKEN], { stdio: ['pipe', 'pipe', 'inherit'] });
  lines = createInterface({ input: server.stdout })[Symbol.asyncIterator]();
  const first = await readLine();
  const match = /^port (\d+)$/.exec(first);
  assert.ok(match, `first line: ${first}`);
  endpoint = new URL(`http://127.0.0.1:${match[1]}/mcp`);
});

after(async () => {
  for (const c of open) await c.close().catch(() => {});
  server.stdin.end();
  const [code] = await once(server, 'exit');
  assert.equal(code, 0);
});

test('connects and reads the server information and instructions', async () => {
  const { client, transport } = await connect(FIRST_TOKEN);
  assert.equal(client.getServerVersion().name, 'tessmar-mcp');
  // The program's version, which ctest passes in.
  assert.equal(client.getServerVersion().version, process.env.TESSMAR_VERSION);
  assert.equal(client.getInstructions(), INSTRUCTIONS);
  assert.deepEqual(client.getServerCapabilities(), { tools: {} });
  assert.equal(transport.protocolVersion, '2025-11-25');
  assert.match(transport.sessionId, /^[0-9a-f]{32}$/);
  await client.ping();
});

test('lists the tools by name with their schemas', async () => {
  const { client } = await connect(FIRST_TOKEN);
  const { tools, nextCursor } = await client.listTools();
  assert.equal(nextCursor, undefined);
  assert.deepEqual(tools.map((t) => t.name), ['get_settings', 'ping']);
  const ping = tools[1];
  assert.equal(ping.description, '连通性测试：原样返回传入文本');
  assert.deepEqual(ping.inputSchema.required, ['text']);
  assert.equal(ping.inputSchema.properties.text.type, 'string');
  assert.deepEqual(tools[0].inputSchema, { type: 'object', properties: {} });
});

test('ping echoes UTF-8 text byte for byte', async () => {
  const { client } = await connect(FIRST_TOKEN);
  for (const text of ['héllo 你好 🌙', '', 'line\nbreak "quoted" \\ back']) {
    const result = await client.callTool({ name: 'ping', arguments: { text } });
    assert.equal(result.isError, false);
    assert.deepEqual(result.content, [{ type: 'text', text }]);
  }
  const bad = await client.callTool({ name: 'ping', arguments: { text: 5 } });
  assert.equal(bad.isError, true);
  assert.match(bad.content[0].text, /^failed to deserialize parameters: /);
});

test('get_settings answers the snapshot without the token', async () => {
  const { client } = await connect(FIRST_TOKEN);
  const result = await client.callTool({ name: 'get_settings', arguments: {} });
  assert.equal(result.isError, false);
  const text = result.content[0].text;
  assert.ok(!text.includes(FIRST_TOKEN));
  assert.deepEqual(JSON.parse(text), {
    mcp: { allowed_tools: null, enabled: true, port: 0, token_set: true },
    ui_theme: { theme: 'apple' },
  });
});

test('an unknown tool is a JSON-RPC error', async () => {
  const { client } = await connect(FIRST_TOKEN);
  await assert.rejects(client.callTool({ name: 'set_settings', arguments: {} }), (e) => {
    assert.equal(e.code, -32602);
    assert.match(e.message, /tool not found/);
    return true;
  });
});

test('a wrong token cannot connect', async () => {
  await assert.rejects(connect('not-the-token'), (e) => {
    assert.equal(e.code, 401);
    return true;
  });
});

test('after a rotation the old token fails and the new one works', async () => {
  const { client: old } = await connect(FIRST_TOKEN);
  await old.ping();
  const answer = await command('rotate');
  const match = /^token ([0-9a-f-]{36})$/.exec(answer);
  assert.ok(match, answer);
  await assert.rejects(old.ping(), (e) => {
    assert.equal(e.code, 401);
    return true;
  });
  const { client: fresh } = await connect(match[1]);
  await fresh.ping();
  assert.deepEqual(JSON.parse(await command('status')), { enabled: true, port: 0, running: true, tokenSet: true });
  await assert.rejects(connect(FIRST_TOKEN));

  // Terminating the session ends it on the server.
  const { client, transport } = await connect(match[1]);
  const id = transport.sessionId;
  await transport.terminateSession();
  assert.equal(transport.sessionId, undefined);
  const res = await fetch(endpoint, {
    method: 'POST',
    headers: {
      Authorization: `Bearer ${match[1]}`,
      'Content-Type': 'application/json',
      Accept: 'application/json, text/event-stream',
      'Mcp-Session-Id': id,
    },
    body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'ping' }),
  });
  assert.equal(res.status, 404);
  await client.close();
});
