import { buildCatalogs } from "./buildCatalogs";
import { approvals } from "./messages/approvals";
import { common } from "./messages/common";
import { connection } from "./messages/connection";
import { tools } from "./messages/tools";

/** The web client's own catalogs; the desktop layer's texts arrive as extra messages. */
export const webCatalogs = buildCatalogs({ common, connection, tools, approvals });
