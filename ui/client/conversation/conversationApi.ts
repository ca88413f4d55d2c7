/** The REST operations the engine itself calls; the app passes its ApiClient, tests a stand-in. */
export interface ConversationApi {
  getMessages(sessionId: string, page: { limit?: number; before?: string | number }): Promise<unknown>;
}
