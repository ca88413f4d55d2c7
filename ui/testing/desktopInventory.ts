// Every key the desktop catalog must hold, grouped by its first two segments,
// with the keys that are plural pairs (both relative to the group, separated by
// spaces). The catalog check compares the written catalog against this list.
export const desktopCatalogInventory: Record<string, { keys: string; plural: string }> = {
  "desktop.close": {
    keys: "active unknown dismiss",
    plural: "",
  },
  "desktop.install": {
    keys: "manualHelp review manualCheck invalid edit signInMethod code password pairing checking " +
      "unknown open missing correction destination verify check organization address mismatch " +
      "continue busy done failed retry",
    plural: "",
  },
  "desktop.firstrun": {
    keys: "title saveFailed done start next skip email password signIn signInFailed computerName " +
      "share.question",
    plural: "",
  },
  "desktop.computer": {
    keys: "title connected notConnected notRunning start startFailed terminals terminalCount working " +
      "idle goToTerminal dismiss folders folder mainFolder main noFolder localTools noneLent " +
      "terminal heldByOvra heldByOvraTerminal voice.muted voice.ptt voice.listening " +
      "voice.changeFailed voice.goesTo voice.problem restore.taking restore.taken restore.failed " +
      "restore.unavailable restore.withError",
    plural: "terminalCount",
  },
  "desktop.strip": {
    keys: "noFolder work hint gotIt voiceHere workInFolder threadFolders thisThread addThreadFolder " +
      "addFolder lendFolder toolsEveryMessage lend lendThing stopLending stopLendingThing " +
      "stopLendingIn thatConversation aConversation lentInOne folderNotUsed folderNotAdded " +
      "folderNotReleased noLongerHeld alreadyHas",
    plural: "",
  },
  "desktop.common": {
    keys: "didNotWork",
    plural: "",
  },
  "desktop.approvals": {
    keys: "anAgent doSomething alreadyAnswered tooLate notSent notReached",
    plural: "",
  },
  "desktop.newFolder": {
    keys: "agentNotOpened notMoved",
    plural: "",
  },
  "desktop.follow": {
    keys: "allMessages thisConversation",
    plural: "",
  },
  "desktop.list": {
    keys: "offRecord fresh work untitled loadFailed noReason",
    plural: "",
  },
  "desktop.canvas": {
    keys: "title empty resize dragToResize maximize maximizeShort restore restoreShort close " +
      "firstLines firstChars someRows chartFallback notWebLink imageShown pageShown drawFailed " +
      "pictureNotLoaded pictureTooBig updateForPage imageAlt pageTitle unknownKind net.reaches " +
      "net.block net.wants net.allow net.anySite net.two net.more",
    plural: "",
  },
  "desktop.folders": {
    keys: "home",
    plural: "",
  },
  "desktop.settings": {
    keys: "title notRunning folders noFolder stopLendingFolder stopLendingAdded advanced advancedPage " +
      "discard saved savedBut secretSet secretNotSet applying appliesWhenIdle applyNow readFailed " +
      "notSaved restartFailed notBack busy.turn busy.approval busy.terminal busy.process " +
      "busy.unknown page.Server page.Computer page.Desktop page.Canvas page.Inference page.Voice",
    plural: "",
  },
  "desktop.setting": {
    keys: "agent_name.label agent_name.help heartbeat_secs.label heartbeat_secs.help " +
      "computer_enabled.label computer_enabled.help approval_mode.label approval_mode.help " +
      "approval_mode.choice.auto approval_mode.choice.commands approval_mode.choice.writes " +
      "approval_mode.choice.all approval_timeout_secs.label approval_timeout_secs.help " +
      "command_timeout_secs.label command_timeout_secs.help allow_network.label " +
      "allow_network.help sandbox_profile.label sandbox_profile.help " +
      "sandbox_profile.choice.strict sandbox_profile.choice.developer desktop_enabled.label " +
      "desktop_enabled.help show_canvas_on_start.label show_canvas_on_start.help " +
      "canvas_notify.label canvas_notify.help canvas_mode.label canvas_mode.help " +
      "canvas_mode.choice.local canvas_mode.choice.remote surface_id.label surface_id.help " +
      "surface_web_url.label surface_web_url.help surface_pairing_token.label " +
      "surface_pairing_token.help inference_enabled.label inference_enabled.help ollama_url.label " +
      "ollama_url.help inference_transport.label inference_transport.help " +
      "inference_transport.choice.ws inference_transport.choice.ssh api_key.label api_key.help " +
      "ssh_target.label ssh_target.help remote_port.label remote_port.help priority.label " +
      "priority.help voice_enabled.label voice_enabled.help voice_mode.label voice_mode.help " +
      "voice_mode.choice.ptt voice_mode.choice.always voice_muted.label voice_muted.help " +
      "voice_cues.label voice_cues.help voice_speak_errors.label voice_speak_errors.help",
    plural: "",
  },
  "desktop.tools": {
    keys: "intro off none added lentTo takeBack takeBackThing remove removeThing available found " +
      "fromApp remote add addThing works notWorking couldNotStart notStarted stateUnknown " +
      "notAdded noCode notYet setUp setUpThing installing ready done webStore getCode codeHowTo",
    plural: "lentTo works",
  },
  "desktop.voice": {
    keys: "title intro whose register say gettingReady done registeringSay registering notFinished " +
      "notStarted",
    plural: "",
  },
  "desktop.terminals": {
    keys: "title notFound aTerminal goTo working idle",
    plural: "title",
  },
  "desktop.connection": {
    keys: "starting notConnected lost unreachable notSent",
    plural: "",
  },
  "desktop.update": {
    keys: "available download later downloading ready restart failed retry dismiss",
    plural: "",
  },
};
