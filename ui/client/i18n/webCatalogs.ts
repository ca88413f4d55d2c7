import { buildCatalogs } from "./buildCatalogs";
import { approvals } from "./messages/approvals";
import { common } from "./messages/common";
import { connection } from "./messages/connection";

/** The web client's own catalogs; the desktop layer's texts arrive as extra messages. */
export const webCatalogs = buildCatalogs({ common, connection, approvals });
