// The main-pane views of the conversation kinds, given to the target registry. The shell
// imports this once; each kind then draws through `renderTarget`.
import type { ReactNode } from "react";
import { FailureBoundary } from "../kit/FailureBoundary";
import { AgentDmConversationView } from "./AgentDmConversationView";
import { ChannelThreadView } from "./ChannelThreadView";
import { DmConversationView } from "./DmConversationView";
import { defineTargetKind } from "./shellTargets";
import { UnifiedConversationView } from "./UnifiedConversationView";
import { WorkSessionView } from "./WorkSessionView";

// Each view is keyed by what it shows, so opening another conversation of the same kind
// starts its view afresh instead of carrying the last one's state over; a view that fails
// to draw fails in its own box.
const boxed = (key: string, view: ReactNode) => (
  <FailureBoundary key={key} resetKey={key}>
    {view}
  </FailureBoundary>
);
defineTargetKind("dm", { render: (target, context) => boxed(target.sessionId, <DmConversationView target={target} context={context} />) });
defineTargetKind("unified", { render: (target, context) => boxed(target.agentId, <UnifiedConversationView target={target} context={context} />) });
defineTargetKind("channel", {
  render: (target, context) => boxed(`${target.channelId}/${target.threadId}`, <ChannelThreadView target={target} context={context} />),
});
defineTargetKind("agent_dm", { render: (target, context) => boxed(target.sessionId, <AgentDmConversationView target={target} context={context} />) });
defineTargetKind("work", { render: (target, context) => boxed(target.sessionId, <WorkSessionView target={target} context={context} />) });
