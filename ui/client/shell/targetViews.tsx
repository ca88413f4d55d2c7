// The main-pane views of the conversation kinds, given to the target registry. The shell
// imports this once; each kind then draws through `renderTarget`.
import { AgentDmConversationView } from "./AgentDmConversationView";
import { ChannelThreadView } from "./ChannelThreadView";
import { DmConversationView } from "./DmConversationView";
import { defineTargetKind } from "./shellTargets";
import { UnifiedConversationView } from "./UnifiedConversationView";
import { WorkSessionView } from "./WorkSessionView";

// Each view is keyed by what it shows, so opening another conversation of the same kind
// starts its view afresh instead of carrying the last one's state over.
defineTargetKind("dm", { render: (target, context) => <DmConversationView key={target.sessionId} target={target} context={context} /> });
defineTargetKind("unified", { render: (target, context) => <UnifiedConversationView key={target.agentId} target={target} context={context} /> });
defineTargetKind("channel", {
  render: (target, context) => <ChannelThreadView key={`${target.channelId}/${target.threadId}`} target={target} context={context} />,
});
defineTargetKind("agent_dm", { render: (target, context) => <AgentDmConversationView key={target.sessionId} target={target} context={context} /> });
defineTargetKind("work", { render: (target, context) => <WorkSessionView key={target.sessionId} target={target} context={context} /> });
