import { render } from "@testing-library/react";
import { expect, test } from "vitest";
import { LanguageProvider } from "./LanguageProvider";
import { useLocale } from "./useLocale";
import { useTranslate } from "./useTranslate";

function Show({ keys }: { keys: string[] }) {
  const t = useTranslate();
  const { locale } = useLocale();
  return <p>{[...keys.map((key) => t(key)), String(locale)].join("|")}</p>;
}

test("nested extra messages merge per language, the inner provider winning", () => {
  const { container } = render(
    <LanguageProvider language="es" extraMessages={{ es: { "x.a": "outer a", "x.b": "outer b" } }}>
      <LanguageProvider language="es" extraMessages={{ es: { "x.b": "inner b" }, en: { "x.c": "english c" } }}>
        <Show keys={["x.a", "x.b", "x.c", "common.close"]} />
      </LanguageProvider>
    </LanguageProvider>,
  );
  expect(container.textContent).toBe("outer a|inner b|english c|Cerrar|es-MX");
});

test("without a provider texts are English and no locale is forced", () => {
  const { container } = render(<Show keys={["common.close"]} />);
  expect(container.textContent).toBe("Close|undefined");
});
