import { op, operation, type Body, type Id } from "../operation";
import type { MyUsage, People } from "../types";

/** People and shared keys (administrators), prices, packages, allowance and usage reports. */
export const peopleOperations = {
  listPeople: operation<People>()("listPeople", () => ({})),
  addPerson: op("addPerson", (person: { email: string; display_name: string; password: string }) => ({ body: person })),
  updatePerson: op("updatePerson", (userId: Id, changes: Body) => ({ parameters: [userId], body: changes })),
  setPersonPassword: op("setPersonPassword", (userId: Id, password: string) => ({
    parameters: [userId],
    body: { password },
  })),
  retryPersonSetup: op("retryPersonSetup", (userId: Id) => ({ parameters: [userId] })),
  listSystemCredentials: op("listSystemCredentials", () => ({})),
  putSystemCredential: op("putSystemCredential", (name: Id, value: string, service?: string) => ({
    parameters: [name],
    body: service === undefined ? { value } : { value, service },
  })),
  deleteSystemCredential: op("deleteSystemCredential", (name: Id) => ({ parameters: [name] })),
  getUsagePrices: op("getUsagePrices", () => ({})),
  putUsageModelPrice: op("putUsageModelPrice", (providerId: Id, model: Id, price: Body) => ({
    parameters: [providerId, model],
    body: price,
  })),
  putUsageServicePrice: op("putUsageServicePrice", (serviceId: Id, price: Body) => ({
    parameters: [serviceId],
    body: price,
  })),
  getPersonUsageReport: op("getPersonUsageReport", (userId: Id, range: { from?: string; to?: string } = {}) => ({
    parameters: [userId],
    query: { from: range.from, to: range.to },
  })),
  listUsagePackages: op("listUsagePackages", (withArchived = false) => ({
    query: { archived: withArchived ? true : undefined },
  })),
  createUsagePackage: op("createUsagePackage", (body: Body) => ({ body })),
  updateUsagePackage: op("updateUsagePackage", (id: Id, body: Body) => ({ parameters: [id], body })),
  archiveUsagePackage: op("archiveUsagePackage", (id: Id) => ({ parameters: [id] })),
  assignUsagePackage: op("assignUsagePackage", (userId: Id, packageId: Id | null) => ({
    parameters: [userId],
    body: { package_id: packageId },
  })),
  /** The amount is in millionths of the currency unit. */
  grantUsage: op("grantUsage", (userId: Id, amount: number, note?: string) => ({
    parameters: [userId],
    body: { amount, note: note ?? "" },
  })),
  getPersonUsagePeriods: op("getPersonUsagePeriods", (userId: Id) => ({ parameters: [userId] })),
  getMyUsage: operation<MyUsage>()("getMyUsage", () => ({})),
};
