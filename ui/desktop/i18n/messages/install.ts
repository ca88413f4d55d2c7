import type { NamespaceTexts } from "../../../client/i18n/types";

export const install: NamespaceTexts = {
  manualHelp: {
    en: "Use the HTTPS address only. Don’t paste an invitation link or a code.",
    es: "Usa solo la dirección HTTPS. No pegues un enlace de invitación ni un código.",
  },
  review: { en: "Review address", es: "Revisar dirección" },
  manualCheck: {
    en: "Check this address with your administrator before you continue.",
    es: "Confirma esta dirección con tu administrador antes de continuar.",
  },
  invalid: {
    en: "Enter an HTTPS address without a code or extra path.",
    es: "Escribe una dirección HTTPS sin códigos ni rutas adicionales.",
  },
  edit: { en: "Change address", es: "Cambiar dirección" },
  signInMethod: { en: "How to sign in", es: "Cómo iniciar sesión" },
  code: { en: "A pairing code", es: "Con un código de vinculación" },
  password: { en: "Email and password", es: "Correo y contraseña" },
  pairing: { en: "Pairing code", es: "Código de vinculación" },
  checking: { en: "Checking the address…", es: "Revisando la dirección…" },
  unknown: {
    en: "We couldn’t check your current setup. Close Ovra and open it again.",
    es: "No pudimos revisar tu configuración. Cierra Ovra y vuelve a abrirlo.",
  },
  open: { en: "Enter your Ovra address", es: "Escribe tu dirección de Ovra" },
  missing: {
    en: "Ask your administrator for your organization’s Ovra address.",
    es: "Pídele a tu administrador la dirección de Ovra de tu organización.",
  },
  correction: {
    en: "To correct this address before signing in, close Ovra and open it again.",
    es: "Para corregir la dirección antes de iniciar sesión, cierra Ovra y vuelve a abrirlo.",
  },
  destination: { en: "Signing in to", es: "Iniciar sesión en" },
  verify: {
    en: "Check the address with your administrator before signing in.",
    es: "Confirma la dirección con tu administrador antes de iniciar sesión.",
  },
  check: { en: "Check the address", es: "Revisar la dirección" },
  organization: { en: "Organization", es: "Organización" },
  address: { en: "Ovra address", es: "Dirección de Ovra" },
  mismatch: {
    en: "If anything looks wrong, stop here and contact your administrator.",
    es: "Si algún dato no coincide, no continúes. Consulta a tu administrador.",
  },
  continue: { en: "Continue", es: "Continuar" },
  busy: { en: "Preparing Ovra…", es: "Preparando Ovra…" },
  done: { en: "Ready for the next step.", es: "Todo listo para el siguiente paso." },
  failed: {
    en: "Ovra couldn’t be set up with this address. Close Ovra and open it again.",
    es: "No se pudo configurar Ovra con esta dirección. Cierra Ovra y vuelve a abrirlo.",
  },
  retry: { en: "Try again", es: "Reintentar" },
};
