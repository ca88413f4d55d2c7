import { render, screen, waitFor } from "@testing-library/react";
import { expect, test, vi } from "vitest";

vi.mock("./loaders", () => ({
  loadMermaid: () => Promise.reject(new Error("chunk missing")),
  loadHighlighter: () => Promise.reject(new Error("chunk missing")),
}));

const { MermaidDiagram } = await import("./MermaidDiagram");

test("a diagram whose renderer cannot load says so, offers a reload and shows its source", async () => {
  const { container } = render(<MermaidDiagram source={"flowchart LR\n  A --> B"} />);
  await waitFor(() => expect(container.querySelector('.mermaid-error[data-state="unavailable"]')).not.toBeNull());
  expect(container.querySelector(".mermaid-error__label")?.textContent).toBe("Diagram unavailable — Reload");
  expect(screen.getByRole("button").textContent).toBe("Reload");
  expect(container.querySelector(".mermaid-error__source")?.textContent).toBe("flowchart LR\n  A --> B");
});
