import { render } from "@testing-library/react";
import { expect, test } from "vitest";
import { setCurrentLanguage } from "../../client/i18n/currentLanguage";
import { LanguageProvider } from "../../client/i18n/LanguageProvider";
import { translateDesktop, translateDesktopIn } from "./translateDesktop";
import { useDesktopTranslate } from "./useDesktopTranslate";

test("a Spanish lookup of a desktop key finds the desktop's Spanish text", () => {
  expect(translateDesktopIn("es", "desktop.connection.lost")).toBe("Se perdió la conexión con Ovra en esta computadora.");
  expect(translateDesktopIn("es", "common.cancel")).toBe("Cancelar");
});

test("outside components the current language decides", () => {
  setCurrentLanguage("es");
  expect(translateDesktop("desktop.update.available", { version: "1.2.0" })).toBe("Ovra 1.2.0 está disponible.");
  setCurrentLanguage("en");
  expect(translateDesktop("desktop.update.available", { version: "1.2.0" })).toBe("Ovra 1.2.0 is available.");
});

function Line() {
  const t = useDesktopTranslate();
  return <p>{t("desktop.close.dismiss")}</p>;
}

test("components follow the provider's language", () => {
  const { container } = render(
    <LanguageProvider language="es">
      <Line />
    </LanguageProvider>,
  );
  expect(container.textContent).toBe("Entendido");
});
