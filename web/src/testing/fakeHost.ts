// A scripted web view host for unit tests: records every message and answers
// from a handler (null by default), asynchronously as the real one does.
export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

export type HostHandler = (call: HostCall) => unknown;

export function installFakeHost(handler: HostHandler = () => ({ ok: true, value: null })) {
  const calls: HostCall[] = [];
  (globalThis as { window?: unknown }).window = Object.assign((globalThis as { window?: object }).window ?? {}, {
    webkit: {
      messageHandlers: {
        tessmar: {
          postMessage: async (text: string) => {
            const call = JSON.parse(text) as HostCall;
            calls.push(call);
            return handler(call);
          },
        },
      },
    },
  });
  return {
    calls,
    of: (cmd: string) => calls.filter((c) => c.cmd === cmd),
  };
}
