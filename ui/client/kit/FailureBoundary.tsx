import { Component, type ErrorInfo, type ReactNode } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { Button } from "./Button";

interface Props {
  children?: ReactNode;
  /** When this changes, a failed box draws its children again. */
  resetKey?: unknown;
  /** "row" draws the failure as one line inside a list. */
  size?: "box" | "row";
}

interface State {
  failed: boolean;
  resetKey: unknown;
}

function FailedBox({ size, onRetry }: { size: "box" | "row"; onRetry: () => void }) {
  const t = useTranslate();
  return (
    <div className={`kit-failed kit-failed--${size}`} role="alert">
      <span className="kit-failed__text">{t("common.boxFailed")}</span>
      <Button size="small" variant="quiet" onClick={onRetry}>
        {t("common.tryAgain")}
      </Button>
    </div>
  );
}

/**
 * Keeps a failure to draw one part of the window (a view, a feed row, a settings tab)
 * inside that part: it shows a short note with "Try again" instead of emptying the window.
 */
export class FailureBoundary extends Component<Props, State> {
  override state: State = { failed: false, resetKey: this.props.resetKey };

  static getDerivedStateFromError(): Partial<State> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (props.resetKey !== state.resetKey) return { failed: false, resetKey: props.resetKey };
    return null;
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("a part of the window failed to draw", error, info.componentStack);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return <FailedBox size={this.props.size ?? "box"} onRetry={() => this.setState({ failed: false })} />;
  }
}
