// The main-pane view of a team calendar request, given to the shell's target registry.
import { defineTargetKind } from "../shell/shellTargets";
import { TeamCalendarRequestPage } from "./TeamCalendarRequestPage";

defineTargetKind("team_calendar_request", {
  render: (target, context) => (
    <TeamCalendarRequestPage
      key={target.requestId}
      requestId={target.requestId}
      onBack={context.back}
      openCalendarSettings={context.openSettings ? () => context.openSettings!("calendar") : undefined}
    />
  ),
});
