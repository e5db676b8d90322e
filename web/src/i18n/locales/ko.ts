// ko: the English table with these keys of its own.
import type { TextTable } from "./en";

const ko: Partial<TextTable> = {
  "app.tagline": "모두 어둡게, 집중을 지키세요",
  "general.analytics": "익명 사용 데이터 공유",
  "general.analytics.desc": "익명 사용 통계를 보내 tessmar 개선에 도움을 주세요. 개인 데이터는 수집되지 않습니다.",
  "hotkeys.mod.super.win": "Super는 Super 키(Win 키)",
};

export default ko;
