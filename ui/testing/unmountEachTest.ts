import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

// Every file's rendered trees are unmounted after each of its tests, as the testing library
// does by itself only when the runner's globals are on. A tree left mounted keeps its
// effects alive past the file, and an answer arriving after the page is torn down then
// fails the whole run as an unhandled error.
afterEach(() => {
  cleanup();
});
