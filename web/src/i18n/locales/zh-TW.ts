import en, { type TextTable } from "./en";

const zhTW: TextTable = {
  ...en,
  "app.name": "汀朔",
  "app.windowTitle": "汀朔設定",
  "app.tagline": "讓世界暗下來",
};

export default zhTW;
