import { Input, type InputProps, type InputRef } from "antd";
import { useState, type Ref } from "react";

/** The text of a field, kept where the page reads it when the text is used (saving, adding). */
export interface TextDraft {
  current: string;
}

export interface TextFieldProps extends Omit<InputProps, "value" | "defaultValue" | "onChange"> {
  /** Starts the field and holds what is typed, on every keystroke. */
  draft: TextDraft;
  /** Called after each change (a page re-rendering on it should do so in a transition). */
  onText?: (text: string) => void;
  ref?: Ref<InputRef>;
}

/**
 * A text field for names: no automatic capitalisation, correction or spell
 * checking, and the text lives in the field and its draft, so a keystroke
 * renders this field alone, never the page around it. A page that renders
 * itself on every key falls behind a fast typist, and the web view then
 * delivers a click on its button before the keys still waiting, which land
 * after the button did its work. The field starts with the draft's text; to
 * show another, set the draft and give the field a new `key`.
 */
export function TextField({ draft, onText, ...props }: TextFieldProps) {
  const [text, setText] = useState(() => draft.current);
  return (
    <Input
      autoCapitalize="off"
      autoCorrect="off"
      spellCheck={false}
      {...props}
      value={text}
      onChange={(e) => {
        const next = e.target.value;
        draft.current = next;
        setText(next);
        onText?.(next);
      }}
    />
  );
}
