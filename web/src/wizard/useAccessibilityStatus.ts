import { useEffect, useState } from "react";
import { getAccessibilityStatus } from "../api/commands";
import { startStatusPoll, type AxStatus } from "./accessibility";

/** The accessibility status, polled while the caller and the page are shown: null until the first answer. */
export function useAccessibilityStatus(): AxStatus {
  const [status, setStatus] = useState<AxStatus>(null);
  useEffect(() => startStatusPoll(getAccessibilityStatus, setStatus), []);
  return status;
}
