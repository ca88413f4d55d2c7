import { expect, test } from "vitest";
import { switchAdapter } from "./DecisionModelsSection";

const http = { id: "http", label: "HTTP", default_endpoint: "http://a/classify", default_continue_min: 0.6, default_split_min: 0.8 };
const judge = { id: "judge", label: "Judge", default_endpoint: "", default_continue_min: 0.7, default_split_min: 0.9 };
const draft = { name: "R", model: "m", adapter: "http", provider_id: "", endpoint: "http://a/classify", continue_min: "0.6", split_min: "0.8" };

test.each([
  ["every field still the old defaults takes the new ones", draft, { endpoint: "", continue_min: "0.7", split_min: "0.9" }],
  ["a changed threshold stays", { ...draft, split_min: "0.95" }, { endpoint: "", continue_min: "0.7", split_min: "0.95" }],
  ["a changed address stays", { ...draft, endpoint: "http://b/x" }, { endpoint: "http://b/x", continue_min: "0.7", split_min: "0.9" }],
])("changing the type: %s", (_name, before, after) => {
  expect(switchAdapter(before, http, judge)).toEqual({ ...before, adapter: "judge", ...after });
});
