import { createContext } from "react";
import type { ServicesMap } from "./servicesMap";

/** Without a provider no service is present, so every feature that needs one stays hidden. */
export const ServicesContext = createContext<ServicesMap>(Object.freeze({}));
