import { buildCatalogs } from "../../client/i18n/buildCatalogs";
import type { ExtraMessages } from "../../client/i18n/types";
import { approvals } from "./messages/approvals";
import { canvas } from "./messages/canvas";
import { close } from "./messages/close";
import { common } from "./messages/common";
import { computer } from "./messages/computer";
import { connection } from "./messages/connection";
import { firstrun } from "./messages/firstrun";
import { folders } from "./messages/folders";
import { follow } from "./messages/follow";
import { install } from "./messages/install";
import { list } from "./messages/list";
import { newFolder } from "./messages/newFolder";
import { setting } from "./messages/setting";
import { settings } from "./messages/settings";
import { strip } from "./messages/strip";
import { terminals } from "./messages/terminals";
import { tools } from "./messages/tools";
import { update } from "./messages/update";
import { voice } from "./messages/voice";

/** The desktop layer's texts, handed to the web client as extra messages. */
export const desktopMessages: Required<ExtraMessages> = buildCatalogs({
  "desktop.approvals": approvals,
  "desktop.canvas": canvas,
  "desktop.close": close,
  "desktop.common": common,
  "desktop.computer": computer,
  "desktop.connection": connection,
  "desktop.firstrun": firstrun,
  "desktop.folders": folders,
  "desktop.follow": follow,
  "desktop.install": install,
  "desktop.list": list,
  "desktop.newFolder": newFolder,
  "desktop.setting": setting,
  "desktop.settings": settings,
  "desktop.strip": strip,
  "desktop.terminals": terminals,
  "desktop.tools": tools,
  "desktop.update": update,
  "desktop.voice": voice,
});
