/*
 * The styled controls every screen draws with. Import them from here:
 *
 *   import { Button, IconButton, IconMore, Menu, MenuItem, Dialog, Switch } from "../kit";
 *
 *   <Button variant="primary" onClick={save}>Save</Button>        primary, secondary, quiet, danger
 *   <IconButton icon={IconClose} label={t("common.close")} onClick={close} />
 *   <Menu label={t("more")} icon={IconMore} align="end">
 *     <MenuItem onSelect={rename}>Rename</MenuItem>
 *   </Menu>
 *   <Dialog title="…" closeLabel={t("common.close")} onClose={close} footer={<Actions>…</Actions>}>…</Dialog>
 *   <TextField label="Name" value={name} onChange={(e) => setName(e.target.value)} />
 *   <Switch label="Sound" checked={on} onCheckedChange={setOn} />
 *   <Select label="Voice" value={v} onChange={…}><option value="">Default</option></Select>
 *   <Tabs label="Sections" tabs={[{ id, label }]} active={id} onChange={setId} />
 *
 * Every control draws only through the look's tokens (styles/tokens.css) with the "kit-"
 * classes of styles/kit.css; a screen adds its own class for layout, never colours. A glyph
 * that acts as a control is one of the icons below, never a character or an emoji. A button
 * that is neither one of these nor a menu item has no place on a screen.
 */
export { Actions, Button, IconButton, ItemButton, type ItemButtonProps, type ButtonProps, type ButtonSize, type ButtonVariant, type IconButtonProps } from "./Button";
export { Checkbox, Radio, Switch, type CheckProps } from "./Check";
export { classes } from "./classes";
export { Dialog, type DialogProps } from "./Dialog";
export { FailureBoundary } from "./FailureBoundary";
export { FieldFrame, TextArea, TextField, type TextAreaProps, type TextFieldProps } from "./Field";
export * from "./icons";
export { Menu, MenuItem, MenuLabel, type MenuItemProps, type MenuProps } from "./Menu";
export { Modal } from "./Modal";
export { Popover, type PopoverProps } from "./Popover";
export { Select, type SelectProps } from "./Select";
export { Tabs, type TabItem, type TabsProps } from "./Tabs";
export { useFocusTrap } from "./useFocusTrap";
