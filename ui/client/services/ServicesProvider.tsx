import { Fragment, type ReactNode } from "react";
import { ServicesContext } from "./servicesContext";
import type { ServicesMap } from "./servicesMap";

const identities = new WeakMap<ServicesMap, number>();
let nextIdentity = 0;

function identityOf(services: ServicesMap): number {
  let identity = identities.get(services);
  if (identity === undefined) {
    identity = nextIdentity++;
    identities.set(services, identity);
  }
  return identity;
}

/**
 * Gives the web client its services. A new services object remounts
 * everything below, so no screen keeps state, requests or sockets that
 * belong to the services it was given before.
 */
export function ServicesProvider({ services, children }: { services: ServicesMap; children?: ReactNode }) {
  return (
    <ServicesContext.Provider value={services}>
      <Fragment key={identityOf(services)}>{children}</Fragment>
    </ServicesContext.Provider>
  );
}
