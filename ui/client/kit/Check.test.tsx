import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, test } from "vitest";
import { Checkbox, Radio, Switch } from "./Check";

function Controlled({ kind, disabled }: { kind: typeof Checkbox; disabled?: boolean }) {
  const [on, setOn] = useState(false);
  const Control = kind;
  return (
    <>
      <Control label="Sound" hint="Plays a tone" checked={on} disabled={disabled} onCheckedChange={setOn} />
      <output>{on ? "on" : "off"}</output>
    </>
  );
}

describe.each([
  ["a check box", Checkbox, "checkbox"],
  ["a switch", Switch, "switch"],
])("%s", (_name, kind, role) => {
  test("is named by its label and turns on and off from a click on the label", () => {
    render(<Controlled kind={kind} />);
    const control = screen.getByRole(role, { name: /Sound/ }) as HTMLInputElement;
    expect(control.checked).toBe(false);
    fireEvent.click(screen.getByText("Sound"));
    expect(control.checked).toBe(true);
    expect(screen.getByRole("status").textContent).toBe("on");
    fireEvent.click(control);
    expect(control.checked).toBe(false);
    expect(screen.getByRole("status").textContent).toBe("off");
  });

  test("does not change while disabled", () => {
    render(<Controlled kind={kind} disabled />);
    fireEvent.click(screen.getByText("Sound"));
    expect((screen.getByRole(role) as HTMLInputElement).checked).toBe(false);
    expect(screen.getByRole("status").textContent).toBe("off");
  });
});

test("radios of one name hold one choice", () => {
  function Pick() {
    const [value, setValue] = useState("en");
    return (
      <>
        {["en", "es"].map((code) => (
          <Radio key={code} name="language" label={code} value={code} checked={value === code} onCheckedChange={() => setValue(code)} />
        ))}
      </>
    );
  }
  render(<Pick />);
  fireEvent.click(screen.getByLabelText("es"));
  expect((screen.getByLabelText("es") as HTMLInputElement).checked).toBe(true);
  expect((screen.getByLabelText("en") as HTMLInputElement).checked).toBe(false);
});
