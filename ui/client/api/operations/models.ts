import { op, operation, type Body, type Id } from "../operation";
import type { Canonicals, DialectGuess, MediaGuesses, Providers } from "../types";
import { readProviders } from "../replyShapes";

/** Model providers, model aliases, decision models, services and inference nodes. */
export const modelOperations = {
  listProviders: operation<Providers>(readProviders)("listProviders", () => ({})),
  createProvider: op("createProvider", (body: Body) => ({ body })),
  updateProvider: op("updateProvider", (id: Id, body: Body) => ({ parameters: [id], body })),
  detectProviderDialect: operation<DialectGuess>()("detectProviderDialect", (id: Id, model: string) => ({
    parameters: [id],
    body: { model },
  })),
  /** One model's media, or every model's when none is named. */
  detectProviderMedia: operation<MediaGuesses>()("detectProviderMedia", (id: Id, model?: string) => ({
    parameters: [id],
    body: model === undefined ? {} : { model },
  })),
  deleteProvider: op("deleteProvider", (id: Id) => ({ parameters: [id] })),
  setDefaultProvider: op("setDefaultProvider", (id: Id) => ({ parameters: [id] })),
  listAliases: op("listAliases", () => ({})),
  listCanonicalModels: operation<Canonicals>()("listCanonicalModels", () => ({})),
  createAlias: op("createAlias", (body: Body) => ({ body })),
  deleteAlias: op("deleteAlias", (canonical: Id, providerId: Id, shared?: boolean) => ({
    parameters: [canonical, providerId],
    query: { shared: shared ? true : undefined },
  })),
  listDecisionModels: op("listDecisionModels", () => ({})),
  listDecisionAdapters: op("listDecisionAdapters", () => ({})),
  createDecisionModel: op("createDecisionModel", (body: Body) => ({ body })),
  updateDecisionModel: op("updateDecisionModel", (id: Id, body: Body) => ({ parameters: [id], body })),
  deleteDecisionModel: op("deleteDecisionModel", (id: Id) => ({ parameters: [id] })),
  listServiceAdapters: op("listServiceAdapters", () => ({})),
  listServices: op("listServices", () => ({})),
  listServiceKeys: op("listServiceKeys", (shared: boolean, adapter: string) => ({ query: { shared, adapter } })),
  createService: op("createService", (body: Body) => ({ body })),
  updateService: op("updateService", (id: Id, body: Body) => ({ parameters: [id], body })),
  deleteService: op("deleteService", (id: Id) => ({ parameters: [id] })),
  listNodes: op("listNodes", () => ({})),
  setNodeShared: op("setNodeShared", (id: Id, shared: boolean) => ({ parameters: [id], body: { shared } })),
};
