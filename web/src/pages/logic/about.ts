/** The automation examples of a text: one per line, without blanks around or empty lines. */
export function exampleLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
}
