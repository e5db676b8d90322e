import { describe, expect, it } from "vitest";
import { dispatch, installDispatcher, listen } from "../bridge";
import { argText, installConsoleMirror, mirrorLine } from "./consoleMirror";
import { describeRejection, describeWindowError, ErrorGate } from "./errorCapture";

describe("console mirror", () => {
  it.each<[string, unknown[], string | null]>([
    ["joins texts with blanks", ["a", "b"], "[APP] a b"],
    ["writes errors as name and message", [new TypeError("bad")], "[APP] TypeError: bad"],
    ["writes values as JSON", [{ a: 1 }, 2, null], '[APP] {"a":1} 2 null'],
    ["falls back to the plain form", [undefined], "[APP] undefined"],
    ["skips an empty line", [""], null],
    ["does not send a line that is already mirrored", ["[APP] x"], null],
    ["sends the page's own logger lines", ["[APP-warn]", "x"], "[APP] [APP-warn] x"],
  ])("%s", (_name, args, line) => {
    expect(mirrorLine(args)).toBe(line);
  });

  it("survives values that JSON cannot write", () => {
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    expect(argText(loop)).toBe("[object Object]");
  });

  it("keeps the console's own output and sends each line once at its level", async () => {
    const own: unknown[][] = [];
    const target = {
      log: (...a: unknown[]) => own.push(a),
      info: (...a: unknown[]) => own.push(a),
      debug: (...a: unknown[]) => own.push(a),
      warn: (...a: unknown[]) => own.push(a),
      error: (...a: unknown[]) => own.push(a),
    } as unknown as Console;
    const sent: Array<[number, string]> = [];
    installConsoleMirror(target, async (level, message) => void sent.push([level, message]));
    target.warn("careful");
    target.error(new Error("boom"));
    target.debug("[APP] already");
    expect(own).toEqual([["careful"], [new Error("boom")], ["[APP] already"]]);
    expect(sent).toEqual([
      [4, "[APP] careful"],
      [5, "[APP] Error: boom"],
    ]);
  });
});

describe("front-end error records", () => {
  it("records each distinct text once and stops after the limit with one note", () => {
    const gate = new ErrorGate(2);
    expect(["a", "a", "b", "c", "d", "a"].map((t) => gate.admit(t))).toEqual([
      "report",
      "drop",
      "report",
      "suppressed-note",
      "drop",
      "drop",
    ]);
  });

  it.each<[string, { message?: string; error?: unknown }, string]>([
    ["uses the message", { message: "x is not defined", error: new Error("other") }, "x is not defined"],
    ["falls back to the error", { message: "", error: "thrown text" }, "thrown text"],
  ])("window errors: %s", (_name, event, text) => {
    expect(describeWindowError(event)).toBe(text);
  });

  it("rejections: stack, then message, then text form", () => {
    const withStack = new Error("a");
    expect(describeRejection(withStack)).toBe(withStack.stack);
    const noStack = new Error("b");
    noStack.stack = "";
    expect(describeRejection(noStack)).toBe("b");
    expect(describeRejection("c")).toBe("c");
  });
});

describe("event dispatcher", () => {
  it("delivers queued events in order, then live ones; a throwing listener does not stop others", () => {
    const seen: unknown[] = [];
    const off = listen("config-changed", (p) => seen.push(p));
    listen("config-changed", () => {
      throw new Error("listener failed");
    });
    const win = {
      __tessmarQueue: [
        ["config-changed", 1],
        ["other", 2],
        ["config-changed", 3],
      ],
    } as unknown as Window;
    const quiet = console.error;
    console.error = () => {};
    try {
      installDispatcher(win);
      win.__tessmarDispatch!("config-changed", 4);
      off();
      dispatch("config-changed", 5);
    } finally {
      console.error = quiet;
    }
    expect(seen).toEqual([1, 3, 4]);
    expect(win.__tessmarQueue).toBeUndefined();
  });
});
