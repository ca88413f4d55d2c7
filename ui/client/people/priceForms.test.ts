import { describe, expect, test } from "vitest";
import { grantAmount, modelPriceBody, modelPriceLine, packageBody, teamLimit, type ModelPriceForm } from "./priceForms";

const price = (changes: Partial<ModelPriceForm>): ModelPriceForm => ({ input: "3", output: "15", cached_input: "", cache_write: "", markup: "", ...changes });

describe("a model's price", () => {
  test.each([
    ["a free input is a real price", price({ input: "0" }), { input: 0, output: 15_000_000, cached_input: null, cache_write: null, markup_bp: null }],
    ["a markup in basis points", price({ markup: "12.5", cached_input: "0.3" }), { input: 3_000_000, output: 15_000_000, cached_input: 300_000, cache_write: null, markup_bp: 1250 }],
  ])("%s", (_name, form, body) => expect(modelPriceBody(form)).toEqual(body));

  test.each([
    [price({ input: " " }), "Input is required"],
    [price({ output: "x" }), "Output is not a valid number"],
    [price({ markup: "12.555" }), "Markup (%) is not a valid number"],
    [price({ cache_write: "0.0000001" }), "Cache write is not a valid number"],
  ])("%j is refused: %s", (form, message) => expect(() => modelPriceBody(form)).toThrow(message));

  test.each([
    [{ priced: false }, "No price yet"],
    [{ priced: true, input: 3_000_000, output: 15_000_000, markup_bp: 1250 }, "$3 in · $15 out per million tokens · 12.5% markup"],
    [{ priced: true, input: 0, output: 1_150_000, cache_write: 3_750_000 }, "$0 in · $1.15 out · $3.75 cache write per million tokens"],
  ])("%j reads %s", (fields, line) => expect(modelPriceLine({ provider_id: "p", model: "m", ...fields })).toBe(line));
});

describe("grants, packages and limits", () => {
  test.each([
    ["0.000001", 1],
    ["0.0000001", "Grant amount is not a valid amount"],
    ["0", "Grant amount must be more than 0"],
    ["-2", "Grant amount is not a valid amount"],
  ])("a grant of %s", (typed, expected) => {
    if (typeof expected === "number") expect(grantAmount(typed)).toBe(expected);
    else expect(() => grantAmount(typed)).toThrow(expected);
  });

  test("a package's empty price and storage count as 0; its allowance and name are required", () => {
    const form = { name: " Team ", blurb: "", monthly_price: "", usage_allowance: "20", storage: "" };
    expect(packageBody(form)).toEqual({ name: "Team", blurb: "", monthly_price: 0, usage_allowance: 20_000_000, storage_bytes: 0 });
    expect(() => packageBody({ ...form, usage_allowance: "" })).toThrow("Usage allowance ($ per period) is required");
    expect(() => packageBody({ ...form, name: " " })).toThrow("Name is required");
    expect(() => packageBody({ ...form, storage: "1.5" })).toThrow("Storage must be a whole number of GB");
  });

  test.each([
    ["", null],
    ["0", 0],
    ["100", 100],
    ["101", "The limit is a whole number from 0 to 100"],
    ["2.5", "The limit is a whole number from 0 to 100"],
  ])("a team limit of %j", (typed, expected) => {
    if (typeof expected === "string") expect(() => teamLimit(typed)).toThrow(expected);
    else expect(teamLimit(typed)).toBe(expected);
  });
});
