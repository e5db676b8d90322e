// zh-HK: the zh-TW table with Hong Kong's regional wording.
import type { TextTable } from "./en";

const zhHK: Partial<TextTable> = {};

export default zhHK;
