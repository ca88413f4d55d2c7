import { expect, test } from "vitest";
import { mailShareAddress, whatsappShareAddress } from "./shareLinks";

test.each([
  ["+52 55 1234 5678", "Join us", "https://wa.me/525512345678?text=Join%20us"],
  [null, "Join us", "https://wa.me/?text=Join%20us"],
  ["+1 415 555 0101", "A&B #1? 100%", "https://wa.me/14155550101?text=A%26B%20%231%3F%20100%25"],
  [null, "Únete a Café ☕", "https://wa.me/?text=%C3%9Anete%20a%20Caf%C3%A9%20%E2%98%95"],
  [null, "Hi\nopen https://x.example/j?a=1&b=2", "https://wa.me/?text=Hi%0Aopen%20https%3A%2F%2Fx.example%2Fj%3Fa%3D1%26b%3D2"],
  [null, "one\r\ntwo", "https://wa.me/?text=one%0Atwo"],
])("WhatsApp for %s with %j", (phone, message, address) => expect(whatsappShareAddress(phone, message)).toBe(address));

test.each([
  ["luis@example.org", "Invitation to Crew", "Hi", "mailto:luis%40example.org?subject=Invitation%20to%20Crew&body=Hi"],
  ["", "Invitation to A&B", "x", "mailto:?subject=Invitation%20to%20A%26B&body=x"],
  ["a+b@example.org", "Invitación a Niño #2?", "ok", "mailto:a%2Bb%40example.org?subject=Invitaci%C3%B3n%20a%20Ni%C3%B1o%20%232%3F&body=ok"],
  ["", "s", "one\ntwo\r\nthree\rfour", "mailto:?subject=s&body=one%0D%0Atwo%0D%0Athree%0D%0Afour"],
  ["", "s", "a&b=c #d", "mailto:?subject=s&body=a%26b%3Dc%20%23d"],
])("mail to %j, %j", (recipient, subject, message, address) => expect(mailShareAddress(recipient, subject, message)).toBe(address));
