/** A refusal of the server, with what its error body said. */
export class ApiError extends Error {
  override name = "ApiError";
  constructor(
    message: string,
    readonly status: number,
    readonly code?: string,
    readonly detail?: string,
    readonly body?: unknown,
  ) {
    super(message);
  }
}

/** The account's allowance is used up; `stored` says the request will run once it returns. */
export class AllowanceRefusedError extends Error {
  override name = "AllowanceRefusedError";
  readonly code = "ALLOWANCE_EXHAUSTED";
  readonly status = 402;
  constructor(
    message: string,
    readonly stored: boolean,
  ) {
    super(message);
  }
}

export class StorageFullError extends Error {
  override name = "StorageFullError";
  readonly code = "STORAGE_FULL";
  readonly status = 413;
  constructor(message = "No room for this file.") {
    super(message);
  }
}

export class UploadError extends Error {
  override name = "UploadError";
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
  }
}

/**
 * The signed-in user changed (or the session could not be renewed) while a
 * request was out: its result belongs to someone who is gone. Callers drop it
 * silently.
 */
export class SessionChangedError extends Error {
  override name = "SessionChangedError";
  constructor() {
    super("The signed-in user changed while this request was out.");
  }
}
