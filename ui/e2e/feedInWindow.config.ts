import { inWindowScript } from "./inWindowScript";

// Builds the real window's feed test view as one classic script, for the window's
// automation to run inside the shipped page. Its diagram and colouring chunks are
// folded into the one script, which is how the window's policy is put to the test:
// they must run without eval.
//   npx vite build -c e2e/feedInWindow.config.ts --outDir DIR
export default inWindowScript("feed");
