import { inWindowScript } from "./inWindowScript";

// Builds the address rules' tables as one classic script that defines
// `ovraSameAnswersInWindow`, for the real window and for Chromium.
//   npx vite build -c e2e/sameAnswersInWindow.config.ts --outDir DIR
export default inWindowScript("sameAnswers");
