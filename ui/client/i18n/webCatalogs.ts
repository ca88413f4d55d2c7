import { buildCatalogs } from "./buildCatalogs";
import { common } from "./messages/common";
import { connection } from "./messages/connection";
import { settings } from "./messages/settings";

/** The web client's own catalogs; the desktop layer's texts arrive as extra messages. */
export const webCatalogs = buildCatalogs({ common, connection, settings });
