import { caseCount, disagreements } from "../testing/sameAnswers";

// The address rules' tables as one script, for the real window's automation to run in the
// shipped page's WebKit (and the browser test in Chromium): the same module Vitest runs.
(window as unknown as Record<string, unknown>).ovraSameAnswersInWindow = { caseCount, disagreements };
