import en, { type TextTable } from "./en";

const zhCN: TextTable = {
  ...en,
  "app.name": "汀朔",
  "app.windowTitle": "汀朔设置",
  "app.tagline": "让世界暗下来",
};

export default zhCN;
