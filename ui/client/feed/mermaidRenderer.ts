// Diagrams, in their own chunk. Mermaid runs in its strict mode: labels are
// sanitised and click handlers that call page functions or open links are off,
// since every diagram here is model output.
import mermaid from "mermaid";

mermaid.initialize({
  startOnLoad: false,
  suppressErrorRendering: true,
  securityLevel: "strict",
  theme: "dark",
  themeVariables: {
    primaryColor: "#1a2332",
    primaryTextColor: "#e0e6ed",
    primaryBorderColor: "#00d9ff",
    lineColor: "#2a3a4a",
    secondaryColor: "#0d1520",
    tertiaryColor: "#1a2332",
    fontFamily: "var(--font-terminal)",
  },
});

let counter = 0;

/** The diagram as SVG text; throws the diagram's own error when it does not parse. */
export async function renderDiagram(source: string): Promise<string> {
  counter += 1;
  const id = `mermaid-${Date.now()}-${counter}`;
  try {
    const { svg } = await mermaid.render(id, source);
    return svg;
  } finally {
    // A failed render can leave its scratch element in the page.
    document.getElementById(`d${id}`)?.remove();
    document.getElementById(id)?.remove();
  }
}
