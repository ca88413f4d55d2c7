// The editor's label lookups under the names its screens use; the texts and the rule
// (our own text when we have one, else the agent's) live with the catalog.
export { choiceText as choiceLabel, pageTitle as pageLabel, settingText as settingLabel } from "../i18n/settingText";
