import { useContext } from "react";
import { ServicesContext } from "./servicesContext";
import type { ServicesMap } from "./servicesMap";

/** The services given to the web client. */
export function useServices(): ServicesMap {
  return useContext(ServicesContext);
}

/** One service, or undefined when it is absent and its feature is to be hidden. */
export function useService<K extends keyof ServicesMap>(name: K): ServicesMap[K] {
  return useServices()[name];
}
