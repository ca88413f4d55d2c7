// Every key the web client's catalogs must hold, by namespace, with the keys
// that are plural pairs (both relative to the namespace, separated by spaces).
// The catalog check compares the written catalogs against this list, so a text
// can never be silently missing in one language.
export const webCatalogInventory: Record<string, { keys: string; plural: string }> = {
  "common": {
    keys: "brand cancel save back close delete edit remove open reload stop reply done loading saving " +
      "saved download boxFailed tryAgain",
    plural: "",
  },
  "connection": {
    keys: "lost.title lost.body offline.title offline.body retryNow retrying banner.lost " +
      "banner.offline banner.setupFailed banner.back send.kept send.ready send.scope send.mobile " +
      "send.window send.other send.busy",
    plural: "",
  },
  "shell": {
    keys: "nav.search nav.inbox nav.direct nav.work nav.channels nav.agents nav.studio nav.teamAgents " +
      "nav.teamChannels nav.workflows nav.improvements nav.settings newChannel newAgent newThread " +
      "newInternalChannel editChannel editAgent default menu teamChannels agentCount channelTitle " +
      "channelFallback yourMessages teamYourMessages allMessages allMessagesRow unified " +
      "betweenAgents learnedWhere selectConversation fallback.agent fallback.channel " +
      "fallback.channelLower fallback.team fallback.teamAgent fallback.thread " +
      "fallback.conversation fallback.workSession fallback.scheduledMessage fallback.person " +
      "fallback.system inbox.zero inbox.nothingUnread inbox.approvalNeeded inbox.approvalTag " +
      "inbox.noticeTag inbox.dmTag session.untitled empty.channels empty.threads empty.dms " +
      "empty.messages empty.conversationsWith empty.tapToStart empty.tapToStartInternal " +
      "empty.work empty.workHint empty.studio memory.offRecord memory.offRecordHint memory.fresh " +
      "memory.freshHint new.conversation new.folderConversation new.folderConversationHint " +
      "new.folderWith new.conversationWith new.offRecordWith new.freshWith dm.subtitle " +
      "dm.subtitleMarked reach.internal reach.external time.now time.minutes time.hours time.days " +
      "time.weeks time.months time.years composer.placeholder composer.placeholderShort " +
      "composer.placeholderTiny composer.queuedOnComplete composer.queuedNext " +
      "composer.clickToEdit composer.whenLands composer.afterFinishes composer.afterStep " +
      "composer.cancelQueued composer.attachmentsLater composer.remove composer.attach " +
      "composer.attachHint composer.dictation composer.stopRecording composer.processing " +
      "composer.queue composer.queueHint composer.moreQueue composer.interject composer.stopKeep " +
      "composer.stopKeepTitle composer.moreStop composer.stopDiscard composer.send " +
      "prompt.threadTitle prompt.rename confirm.delete alert.threadFailed alert.channelConnected " +
      "sidebar.show sidebar.hide sidebar.toggle list.show list.hide list.toggle",
    plural: "agentCount time.months time.years",
  },
  "conversation": {
    keys: "author.you author.system author.agent author.teammate author.customer author.assignment " +
      "author.assignmentFrom list.and list.andBeforeI yesterdayAt terminalFailed closeTerminal " +
      "openWorkSession viewWorkSession openTranscript viewTurn replyQuote readAloud inspectTitle " +
      "inspect stoppedByYou discardTitle discard waitingReply replyTitle empty replying " +
      "cancelReply cancelReplyEsc betweenAgents agentGone phase.preparing phase.routing " +
      "phase.recall phase.recallSlow phase.thinking phase.busyElsewhere phase.sendFailed " +
      "phase.stalled phase.working work.writingUp work.turn work.working work.hideSteps " +
      "work.showSteps work.steps stream.declined stream.working stream.considering " +
      "boundary.openThread boundary.corrected boundary.undo boundary.newThread " +
      "boundary.newThreadTitled boundary.replyingIn boundary.backTo boundary.earlierThread " +
      "boundary.anotherThread boundary.passedTo boundary.passedToAsker download.failed " +
      "download.title header.voiceToggle header.voiceEnd header.voiceStart header.readAloudToggle " +
      "header.readAloudOn header.readAloudOff header.terminalToggle header.terminal " +
      "header.toTranscript header.toChat header.details header.loggingOn header.logging " +
      "header.tokens header.more menu.stopLogging menu.startLogging menu.clearLogs " +
      "menu.reportIncident menu.agentSettings menu.rename streaming.discarding streaming.stopping " +
      "streaming.workingStep streaming.working streaming.stopKeep incident.title " +
      "incident.savedWithPrompt incident.savedNoPrompt incident.desc incident.whatWrong " +
      "incident.whatWrongHint incident.expected incident.expectedHint incident.save reaction.add " +
      "attachment.loading aside.outcome aside.outcomeBy aside.challenge aside.silence " +
      "aside.abnormal aside.resume aside.resumeNoAnswer aside.limit aside.limitOn " +
      "reason.contextOverflow reason.ovraFault reason.notSetUp reason.provider reason.said " +
      "reason.bare fallback.answeredBy fallback.anotherModel fallback.after fallback.noAnswer " +
      "fallback.failed fallback.unavailable fallback.rateLimited fallback.notAllowed " +
      "fallback.notFound whatsapp.sent whatsapp.sentShort whatsapp.sentShortTitle " +
      "whatsapp.sending whatsapp.failed whatsapp.heldApproval whatsapp.outsideWindow " +
      "whatsapp.late whatsapp.approved whatsapp.approvedAs whatsapp.rejected whatsapp.rejectedAs " +
      "whatsapp.via attachments.notAttached attachments.tooMany attachments.tooBig ws.loadFailed " +
      "ws.steerBusy ws.steerFailed ws.couldNotFinish ws.reportedBackTitle ws.reportedBack " +
      "ws.reportedBackTo ws.transcriptFailed ws.subtitle ws.title team.readOnly " +
      "team.subtitleReadOnly team.loadFailed team.empty thread.notInChannel thread.theAgent " +
      "thread.woke thread.goneOne thread.goneMany thread.tryAgain thread.added thread.missed " +
      "thread.couldNotAdd thread.adding thread.addOne thread.addMany thread.refused thread.busy " +
      "thread.noAgents thread.addAgents thread.loadFailed notice.urgent notice.customer " +
      "notice.hidden notice.open agent.talk agent.unified agent.agentWide agent.agentWideSnippet " +
      "agent.conversations agent.convFailed agent.convEmpty reach.externalWhatsApp " +
      "reach.externalOther reach.internalChannel reach.externalChannel reach.yourDms " +
      "reach.outsideContact reach.dms reach.contact reach.person agentWide.openFailed " +
      "agentWide.saveFailed agentWide.addFailed agentWide.removeFailed agentWide.removeConfirm " +
      "agentWide.title agentWide.subtitle agentWide.add agentWide.formHint agentWide.topic " +
      "agentWide.knows agentWide.loadFailed agentWide.empty agentWide.from agentWide.fromContact " +
      "agentWide.fromHuman agentWide.editLabel agentWide.textOf agentWide.removeLabel",
    plural: "work.steps fallback.after fallback.noAnswer fallback.failed fallback.unavailable fallback.rateLimited fallback.notAllowed fallback.notFound thread.woke thread.added thread.missed thread.couldNotAdd thread.refused thread.busy",
  },
  "panel": {
    keys: "tab.files tab.context tab.pulse tab.notified tab.home tab.running resize dragToResize " +
      "maximizeLabel restoreLabel maximize restore dismiss details somethingNew newFolder " +
      "uploadFiles downloadFile confirmDelete newFolderPrompt couldNotRead file.attachLabel " +
      "file.detachLabel file.attachTitle file.detachTitle file.downloadLabel file.deleteLabel " +
      "file.loadFailed file.empty members.hint members.none members.everyone members.default " +
      "members.mute members.notify members.restore ctx.hint ctx.instructions ctx.placeholder " +
      "ctx.count ctx.save ctx.files ctx.none.lead ctx.none.mid ctx.none.tail ctx.detachLabel " +
      "ctx.detach pulse.hintThread pulse.hintChat pulse.enabled pulse.every pulse.minutes " +
      "pulse.probe pulse.command pulse.http pulse.file pulse.extract pulse.extractPlaceholder " +
      "pulse.post pulse.onChange pulse.always pulse.lastChecked pulse.never upload.pages " +
      "upload.extracted upload.noRoom upload.notSaved upload.skipped upload.tooBigBatch " +
      "upload.tooBigOne upload.failed proc.none proc.list proc.server proc.run proc.computer " +
      "proc.container proc.running proc.underMinute proc.finished proc.stopped proc.stoppedPlain " +
      "proc.output proc.hideOutput proc.stopping proc.reason.agent proc.reason.person " +
      "proc.reason.folder proc.reason.deleted proc.reason.restart proc.reason.user " +
      "proc.reason.paused proc.reason.idle proc.reason.limit proc.reason.task_ended term.title " +
      "term.close term.ended voice.starting voice.listening voice.transcribing voice.thinking " +
      "voice.speaking voice.tapToInterrupt voice.hint voice.interrupt voice.endLabel voice.end " +
      "prompt.title prompt.copy prompt.none prompt.rounds prompt.tools prompt.round " +
      "prompt.reissued prompt.messages prompt.toolsList",
    plural: "upload.pages upload.skipped prompt.rounds prompt.tools prompt.messages",
  },
  "tools": {
    keys: "showLess showMore command output noOutput exitCode content wrote wroteTo change " +
      "replacements fuzzy contents readFrom readFromLines noResults message delegated delegatedIn " +
      "input result loadFull calls expand collapse showDetails hideDetails field.agent " +
      "field.channel field.topic diagram.failed diagram.unavailable diagram.error",
    plural: "showMore replacements readFromLines calls",
  },
  "mission": {
    keys: "title workingNow allQuietLine waiting view createOrg editOrg overflow overflowCount agent " +
      "anotherAgent workSession directMessage channel handedBy open finishedAgo ago log strip " +
      "stripItem working legend view.map view.org empty.title empty.text tag.self tag.scheduled " +
      "tag.heartbeat state.thinking state.tool state.speaking state.listening state.failed " +
      "state.finished state.idle log.started log.tool log.skill log.loadingSkill log.loadedSkill " +
      "log.finished log.error kind.dm kind.thread kind.work kind.delegation kind.report " +
      "kind.scheduled org.adHoc org.done org.you org.youName org.offChart org.offChartNote " +
      "org.nodeLabel org.from org.fromYou org.podTitle org.waitingOldest org.queueOf org.queueSub " +
      "org.closeQueue org.openWhere org.nothingWaiting org.openConversation org.next " +
      "org.runsInOrder org.free legend.direct legend.outside legend.queue edit.saveFailed " +
      "edit.title edit.sub edit.clear edit.saving edit.save edit.emptyHint edit.underYou " +
      "edit.yourSeat edit.reportsToYou edit.cardLabel edit.noTitle edit.tray edit.addUnder " +
      "edit.allSeated edit.trayHint edit.seat edit.seatTitle edit.seatTitleExample edit.reportsTo " +
      "edit.directReports edit.noReports edit.lineNoteFromYou edit.lineNote edit.remove edit.help",
    plural: "workingNow",
  },
  "approvals": {
    keys: "state.unconfirmed state.applied state.pending state.approved state.rejected state.failed " +
      "state.expired state.stale state.withdrawn state.settled state.seeBelow offline lost " +
      "backOnline unknown unavailable denied checking sending retrySame sameOnly failedRead " +
      "waiting ready check awaitingApplication recorded checkHint noReplay openInbox title " +
      "cardLabel back settleFailed cancelFailed reject approve less details yes no nothingToShow " +
      "none empty showAll showLess now after changesTo result.rejected result.applied " +
      "result.approved result.settledElsewhere result.followUp mode.async mode.sync bar.dismiss " +
      "bar.count bar.settleFailed bar.why bar.repeat host.failed host.deny host.always host.allow " +
      "field.title field.start field.end field.location field.description field.repeats " +
      "field.scope field.cancelled field.calendar scope.one scope.thisAndFuture cancelled.one " +
      "cancelled.thisAndFuture call.why call.title call.system call.kind call.tool call.startedBy " +
      "call.mode call.kind.read call.kind.change call.kind.irreversible call.arguments " +
      "call.describes draft.from draft.to draft.sendsAt draft.text draft.attachments draft.cancel " +
      "draft.cancelled draft.group send.tooLate send.notPending send.cancelUnknown send.pending " +
      "send.sent send.unknown send.check file.downloadNamed file.gone file.failed file.loading " +
      "file.download",
    plural: "bar.count draft.group",
  },
  "agentEditor": {
    keys: "models.priority models.choose models.add models.pin models.pinned models.anyTitle " +
      "models.up models.down models.remove models.unnamed models.any models.select " +
      "models.noProviders timer.title timer.every timer.minutes timer.off timer.to timer.timezone " +
      "timer.ask timer.example timer.invalid timer.default avatar.label avatar.initials " +
      "avatar.picture avatar.group avatar.current linkFailed loadFailed saveFailed defaultFailed " +
      "makeDefault discard create form.nameExample form.instructionsExample form.name " +
      "form.nameRequired form.purpose form.purposePlaceholder form.purposeHint form.image " +
      "delete.warning delete.consequences delete.chats delete.transfer delete.confirm " +
      "delete.failed delete.link tabs.label tabs.agent tabs.routine tabs.knowledge tabs.skills " +
      "linked.follows linked.note linked.view business.title business.hint business.save " +
      "business.saving business.saved business.failed instructions.title instructions.hint " +
      "unlink.link unlink.title unlink.keeps unlink.loses unlink.irreversible unlink.keep " +
      "unlink.confirm unlink.working unlink.failed unlink.unsaved reads.fromTemplate title.new " +
      "title.edit advanced.title advanced.line advanced.lineFull group.models group.work " +
      "group.coordination group.dev group.appearance group.reads full.title full.hint full.tag " +
      "team.purposeHint team.advancedLineFull team.advancedLine team.handoff.title " +
      "team.handoff.none team.handoff.on team.handoff.lost team.handoff.off " +
      "thinking.label thinking.default thinking.off thinking.low thinking.medium thinking.high timer.hint timer.offStart timer.offEnd discardYes discardKeep save check.quietHours check.limit check.git reads.label reads.hint reads.add reads.state.unlocked reads.state.missing reads.state.over_budget reads.state.changed reads.confirm coord.limit coord.limitHint coord.brains coord.cos coord.fast coord.fastHint coord.orchestrator coord.orchestratorHint coord.thinkingDefault coord.thinking dev.gitName dev.gitEmail dev.gitBoth dev.backend dev.backendDefault dev.backendLocal dev.backendContainer dev.backendHint dev.sshTitle dev.sshHint dev.sshGenerate dev.sshFingerprint dev.sshPublic dev.sshCopy dev.sshCopied dev.sshReplace dev.sshReplaceWarn dev.sshReplaceConfirm dev.sshUnreadable dev.sshFailed look.description look.aliases look.aliasesHint",
    plural: "",
  },
  "templates": {
    keys: "flow.title flow.close flow.back flow.loadFailed flow.pageFailed page.versionUnavailable " +
      "page.by page.use page.included page.monthly page.noteShare page.noteOwnKey page.does " +
      "page.routine page.knows page.can page.needs page.yours page.routineNote page.needsNote " +
      "page.noNeeds page.noRoutine page.keeps.title page.keeps.1 page.keeps.2 page.own.title " +
      "page.own.1 page.own.2 page.own.3 page.own.4 page.followedBy page.backToAgent gallery.intro " +
      "gallery.search gallery.from gallery.noTemplates gallery.empty gallery.blank.title " +
      "gallery.blank.line gallery.language gallery.otherLanguages gallery.onlyLanguage " +
      "card.priceIncluded card.priceMonthly card.cost card.costShare card.costOwnKey " +
      "card.byVersion card.noRoutine card.noNeeds tag.personal tag.team tag.required tag.optional " +
      "when.daily when.weekdays when.hours when.cron when.once when.keepsWatch when.every day.0 " +
      "day.1 day.2 day.3 day.4 day.5 day.6 week.0 week.1 week.2 week.3 week.4 week.5 week.6 " +
      "routine.runs routine.switch routine.off routine.intro routine.fromTemplate routine.yours " +
      "routine.add routine.moved routine.offBy routine.waiting routine.connect routine.time " +
      "routine.needKind.mailbox routine.needKind.calendar routine.needKind.files " +
      "routine.form.name routine.form.prompt routine.form.at routine.form.days routine.form.save " +
      "routine.edit routine.delete routine.deleteAsk routine.deleteYes routine.deleteKeep " +
      "routine.hint routine.failed routine.needKind.other routine.badTime routine.savedNoRefresh " +
      "routine.loadFailed routine.retry cost.runsShare cost.runsTypical cost.runsEnd cost.ownKey " +
      "cost.biggest cost.kind.keeps_watch cost.kind.task cost.hintPage cost.hintSetup " +
      "personal.createDefault personal.title personal.intro personal.instructions " +
      "personal.preference personal.hint personal.save personal.account personal.access " +
      "personal.nameTaken personal.unavailable personal.updated personal.newVersion " +
      "personal.template personal.changed personal.unverified personal.refresh personal.preferred " +
      "personal.skipped personal.monthly personal.paid personal.unknown setup.steps " +
      "setup.step.business setup.step.connect setup.step.name setup.business.intro " +
      "setup.business.next setup.business.listHint setup.business.pick setup.business.timezone " +
      "setup.business.opens setup.business.closes setup.dayName.0 setup.dayName.1 setup.dayName.2 " +
      "setup.dayName.3 setup.dayName.4 setup.dayName.5 setup.dayName.6 setup.preview.label " +
      "setup.preview.note setup.checking setup.connect.intro setup.connect.connected " +
      "setup.connect.google setup.connect.microsoft setup.connect.later setup.connect.keepsIt " +
      "setup.connect.skipNotice setup.connect.skip setup.connect.next setup.connect.failed " +
      "setup.name.label setup.name.routine setup.name.create setup.name.creating " +
      "setup.name.failed setup.name.noRoutine setup.ready.title setup.ready.lead setup.ready.none " +
      "setup.ready.write setup.ready.settings setup.ready.today setup.ready.tomorrow " +
      "setup.ready.date setup.checkFailed setup.business.mexico setup.business.otherZones " +
      "knowledge.intro knowledge.fromTemplate knowledge.yours knowledge.add knowledge.view " +
      "knowledge.hide knowledge.edit knowledge.delete knowledge.deleteAsk knowledge.deleteYes " +
      "knowledge.deleteKeep knowledge.form.title knowledge.form.text knowledge.form.save " +
      "knowledge.counter knowledge.nearCap knowledge.learned knowledge.failed knowledge.empty " +
      "knowledge.loadFailed skills.intro skills.fromTemplate skills.yours skills.included " +
      "skills.empty skills.loadFailed " +
      "short.0 short.1 short.2 short.3 short.4 short.5 short.6 setup.name.unknown knowledge.overCap",
    plural: "card.cost card.costShare card.costOwnKey routine.runs cost.runsShare cost.runsTypical cost.runsEnd cost.biggest",
  },
  "teams": {
    keys: "page.all page.mine page.ownerlessCreate page.adminOnly page.failed page.empty page.noOwner " +
      "page.admin page.member page.open page.agents page.pending settings.tab.invites " +
      "settings.tab.agents settings.failed settings.billing settings.timer settings.dismiss " +
      "settings.noModels settings.models settings.noSharedModels settings.managerTimer " +
      "settings.prompt settings.shared settings.create settings.name settings.manager " +
      "settings.choose settings.addFirst settings.save settings.empty settings.managed " +
      "settings.unassigned settings.change settings.direct settings.nobody settings.add " +
      "settings.needsOwner settings.tabs settings.tab.members pending.view pending.refresh " +
      "pending.keep pending.confirm pending.question pending.heading pending.invitedOn " +
      "pending.viaWhatsApp pending.expires pending.expired pending.declined pending.copy " +
      "pending.copied pending.resend pending.revoke pending.remove pending.failed " +
      "pending.linkLabel pending.retry common.cancel common.close new.title new.name new.nameHint " +
      "new.owns.lead new.owns.rest new.plan.lead new.plan.rest new.next.lead new.next.rest " +
      "new.create new.creating new.failed members.count members.loading members.loadFailed " +
      "members.unnamed members.owner members.you members.joined members.manages members.remove " +
      "members.removeAria members.invite remove.title remove.managesLead remove.managesRest " +
      "remove.choose remove.you remove.fact.access remove.fact.writing remove.fact.calendar " +
      "remove.confirm remove.removing remove.failed limit.label limit.default limit.hint " +
      "rail.create_first rail.new rail.section rail.settings rail.setup invite.title invite.by " +
      "invite.email invite.phone invite.fieldEmail invite.fieldPhone invite.hintEmail " +
      "invite.hintPhone invite.name invite.optional invite.nameHint invite.limits invite.create " +
      "invite.creating invite.failed invite.resendExisting share.title share.titleAnonymous " +
      "share.lead share.copy share.copied share.whatsapp share.whatsappHint share.mail " +
      "share.mailHint share.message share.limitEmail share.limitPhone share.done share.subject " +
      "share.copyInvitation share.copyInvitationHint share.copyFailed people.reset people.enable " +
      "people.disable people.unverified people.unverifiedPlain join.invited join.blurb " +
      "join.field.name join.field.email join.field.password join.note.fixed join.note.phone " +
      "join.note.password join.submit join.haveAccount.before join.haveAccount.link " +
      "join.haveAccount.after join.notMine join.signedIn.title join.signedIn.body " +
      "join.signedIn.join join.signedIn.notNow join.wrong.title join.wrong.body join.wrong.action " +
      "join.dead.expired join.dead.expired.named join.dead.expired.anon join.dead.used " +
      "join.dead.used.before join.dead.used.link join.dead.used.after join.dead.revoked " +
      "join.dead.revoked.body join.dead.inviterFallback join.loading join.error.generic " +
      "join.joined.signIn join.signIn.back join.field.otherPassword join.submit.other " +
      "join.submitting join.retry join.dead.used.open firstRun.title firstRun.talk " +
      "firstRun.talkPlain firstRun.plan firstRun.planPlain firstRun.noPlan " +
      "firstRun.noPlan.inviter firstRun.write firstRun.look firstRun.ok firstRun.noPlan.title " +
      "inbox.invitation.title inbox.invitation.body inbox.invitation.join " +
      "inbox.invitation.decline inbox.invitation.tag inbox.invitation.saved " +
      "inbox.invitation.refresh inbox.invitation.failed",
    plural: "page.agents page.pending members.count remove.managesRest",
  },
  "teamCalendar": {
    keys: "tabs.label tabs.agent tabs.calendar tabs.whatsapp tabs.attention common.cancel common.back " +
      "common.dismiss common.loading common.tryAgain common.saving common.saved common.optional " +
      "common.new common.readOnly common.yours provider.google provider.microsoft list.two " +
      "list.more list.orTwo list.orMore hours.group empty.intro empty.whose empty.mine.title " +
      "empty.mine.body empty.mine.action empty.teammate.title empty.teammate.body " +
      "empty.teammate.action ask.back ask.title ask.intro ask.who ask.you ask.asked ask.connected " +
      "ask.noteLabel ask.notePlaceholder ask.send ask.sendNobody ask.sending ask.noMembers " +
      "when.todayAt when.onDate waiting.asked waiting.cancel waiting.nothingYet " +
      "person.nothingShared person.nothingSharedMine person.chooseMine person.connectedToday " +
      "person.connectedOn person.remove person.justShared calendar.teamOnly calendar.customersToo " +
      "calendar.audience calendar.teamOnlyReadOnly calendar.readOnlyHint calendar.busyOnly " +
      "calendar.busyOnlyHint calendar.bookable services.title services.intro services.name " +
      "services.length services.price services.pricePlaceholder services.priceHint services.note " +
      "services.offeredBy services.everyone services.nobody services.add services.remove " +
      "services.save services.defaultName services.nameOf services.lengthOf services.priceOf " +
      "services.offeredByOf services.needsName services.duplicate rules.title rules.intro " +
      "rules.bookableCalendar rules.gap rules.notice rules.horizon rules.perCustomer " +
      "rules.changeWindow rules.timezone rules.timezoneOption rules.hours rules.to rules.perDay " +
      "rules.sameEveryDay rules.sameEveryDayConfirm rules.sameEveryDayYes rules.addHours " +
      "rules.removeHours rules.notBookable rules.notify rules.notifyChannel rules.notifyNone " +
      "rules.notifyHint rules.fromLabel rules.toLabel rules.fromN rules.toN rules.dayToggle " +
      "rules.save minutes hoursAhead daysAhead hours days noGap anyTime upcoming noLimit " +
      "window.before window.never day.short.mon day.short.tue day.short.wed day.short.thu " +
      "day.short.fri day.short.sat day.short.sun day.long.mon day.long.tue day.long.wed " +
      "day.long.thu day.long.fri day.long.sat day.long.sun day.range preview.customerCan " +
      "preview.teamCan preview.nothingYet preview.noCustomerCalendar preview.customer.ask " +
      "preview.service preview.customer.book preview.customer.bookNoLimit preview.customer.change " +
      "preview.customer.changeNever preview.customer.cantSee preview.customer.cantChange " +
      "preview.customer.cantUse preview.team.edit preview.team.change preview.team.busy " +
      "preview.team.read preview.team.cant remove.title remove.body remove.confirm remove.keep " +
      "problem.needsReconnect.title problem.needsReconnect.body problem.needsReconnect.action " +
      "problem.reminded problem.paused.title problem.paused.body problem.declined.title " +
      "problem.declined.body problem.expired.title problem.expired.body problem.askAgain " +
      "problem.noHours problem.overlap problem.missingTime problem.badRange problem.loadFailed " +
      "problem.providerDown problem.saveFailed request.title request.asks request.what " +
      "request.what.signIn request.what.audience request.what.settings request.what.takeBack " +
      "request.never request.never.customers request.never.private request.never.whole " +
      "request.google.title request.google.body request.microsoft.title request.microsoft.body " +
      "request.connect request.connectLabel request.decline request.declineHint request.declined " +
      "request.signedOut request.closed.cancelled request.closed.expired request.closed.left " +
      "request.closed.gone request.closed.answered request.notFound signIn.back signIn.title " +
      "signIn.intro signIn.able signIn.able.busy signIn.able.book signIn.able.team signIn.never " +
      "signIn.inWindow signIn.step.account signIn.step.tick signIn.step.scope " +
      "signIn.step.scopeNote signIn.step.continue signIn.open signIn.missing signIn.denied " +
      "signIn.failed signIn.expired signIn.closed signIn.step.accept signIn.step.admin " +
      "connect.choose share.narrowWarning share.saved share.title share.signedInAs share.which " +
      "share.intro share.off share.busy share.shared share.sharedReadOnly share.readOnlyHint " +
      "share.legend.shared share.legend.sharedBody share.legend.busy share.legend.busyBody " +
      "share.submit share.submitNone share.save share.cancelSignOut done.title done.lead " +
      "done.body done.open mine.title mine.intro mine.managedBy mine.sharedCustomers " +
      "mine.sharedTeam mine.rulesSummary mine.rulesSummaryNoChange mine.change mine.disconnect " +
      "mine.disconnectConfirm mine.disconnectYes mine.lost mine.lostBody mine.reconnect " +
      "mine.paused mine.wrongAccount",
    plural: "person.justShared minutes hoursAhead daysAhead hours days upcoming window.before preview.customer.book preview.customer.change share.submit done.lead",
  },
  "connect": {
    keys: "manage.checkStatus manage.onlyRead manage.pendingRead manage.unconfirmed " +
      "manage.readCurrent manage.lastKnown manage.refused manage.renameFailed " +
      "manage.disconnectFailed manage.pauseFailed manage.resumeFailed manage.readFailed " +
      "manage.useFailed manage.refreshFailed manage.missing manage.pick manage.paused " +
      "manage.unknown manage.review manage.calls manage.lastError manage.lastList manage.name " +
      "manage.newName manage.rename manage.hint manage.account manage.accountName manage.address " +
      "manage.locked manage.access manage.none manage.header manage.oauth manage.composio " +
      "manage.provider manage.key manage.deleted manage.change manage.last manage.today " +
      "manage.choose manage.reading manage.storage manage.same manage.checking manage.use " +
      "manage.public manage.refreshing manage.refresh manage.disconnect manage.disconnecting " +
      "manage.confirm manage.confirmButton manage.files manage.tools manage.limited manage.empty " +
      "manage.noAllowed manage.allowed manage.mismatch manage.agentLoadFailed " +
      "manage.agentSaveFailed manage.agentRemoveFailed manage.agents manage.defaultKey manage.why " +
      "manage.gone manage.remove manage.restore manage.pickAgent manage.give manage.add " +
      "manage.missingAccount open retry blocked action another retryLink activity reconnectTitle " +
      "reconnect progress done doneFiles files both window lost lostWho legend waiting.lead " +
      "waiting.title waiting.show remind.google.calendar remind.microsoft remind.google.drive " +
      "remind.google.gmail box.tap box.aria box.drive box.calendar box.gmail box.ongoing " +
      "box.personal box.tick box.explain box.driveNote box.calendarNote signIn.composio " +
      "calendar.unavailable calendar.desc calendar.add calendar.provider calendar.one " +
      "calendar.all calendar.some calendar.more calendar.none calendar.pick calendar.yours " +
      "calendar.shared calendar.readOnly calendar.now calendar.agent calendar.this calendar.read " +
      "calendar.create calendar.modify calendar.readHint calendar.createHint calendar.modifyHint " +
      "calendar.readAria calendar.createAria calendar.modifyAria calendar.load calendar.addFailed " +
      "calendar.failed calendar.saveFailed calendar.grantsFailed calendar.googleDesc " +
      "calendar.googleTitle calendar.msDesc calendar.msTitle calendar.other calendar.otherDesc " +
      "calendar.otherAction calendar.placeholder calendar.lost calendar.form calendar.help " +
      "calendar.url calendar.username calendar.password calendar.optional calendar.choose " +
      "calendar.which calendar.hint calendar.nobody calendar.empty calendar.name calendar.google " +
      "calendar.microsoft calendar.exampleUrl calendar.exampleName log.intro log.one log.showAll " +
      "log.system log.all log.disconnected log.other log.gone log.goneToday log.otherHint " +
      "log.loading log.empty log.apps log.unavailable log.agentFallback log.when log.agent " +
      "log.tool log.kind log.mode log.you log.outcome log.present log.absent log.privacy log.kept " +
      "log.older log.started log.ok log.failed log.unknown log.refused log.waiting log.rejected " +
      "log.expired log.never log.notGranted log.off log.paused log.surface log.recheck log.capped " +
      "log.unknownTool log.permissions log.approved log.declined log.timeout log.elapsed " +
      "log.inFlight log.approvalFailed log.approvalOther log.overview log.tools log.who log.on " +
      "log.since log.checked log.now log.minutes log.hours log.pausedStatus log.missing " +
      "log.reconnect log.connected log.error log.statusUnknown log.applied log.stale " +
      "log.withdrawn log.kindOff problem.calendar.missing problem.calendar.connection " +
      "problem.calendar.reconnect problem.calendar.no_calendar problem.calendar.open " +
      "problem.calendar.connect problem.calendar.selection problem.calendar.grants " +
      "problem.calendar.url.required problem.calendar.url.scheme problem.calendar.url.credentials " +
      "problem.calendar.url.host problem.calendar.url.forbidden problem.calendar.url.blocked " +
      "problem.calendar.url.malformed apps.drive apps.oneDrive apps.driveDesc apps.oneDriveDesc " +
      "apps.open apps.every apps.lost apps.failed apps.another apps.other apps.setup apps.tab " +
      "apps.loading apps.title apps.review apps.relink apps.missing apps.paused apps.working " +
      "apps.broken apps.unknown apps.nobody apps.manage apps.otherDesc apps.advanced apps.setUp " +
      "apps.desc apps.retry apps.oneDriveName who.means.off who.means.look-only " +
      "who.means.does-what-i-ask who.means.nothing-irreversible who.means.custom who.says.off " +
      "who.says.look-only who.says.does-what-i-ask who.says.nothing-irreversible who.summary " +
      "who.reads who.noRead who.change.never who.change.ask who.change.attended who.change.always " +
      "who.irreversible.never who.irreversible.ask who.irreversible.attended " +
      "who.irreversible.always who.mode.never who.mode.ask who.mode.attended who.mode.always " +
      "who.explain.never who.explain.ask who.explain.attended who.explain.always who.kind.read " +
      "who.kind.change who.kind.irreversible who.hint.read who.hint.change who.hint.irreversible " +
      "who.readHint who.size who.count who.last who.later who.held who.offered who.failed " +
      "who.access who.loadFailed who.loading who.choose who.sort who.allowlist who.laterFailed " +
      "who.step who.check who.agentsFailed who.legend who.future who.retry who.back who.finish " +
      "who.login access.off access.look-only access.does-what-i-ask access.nothing-irreversible " +
      "access.custom phrase.off phrase.look-only phrase.does-what-i-ask " +
      "phrase.nothing-irreversible phrase.custom everyPhrase.off everyPhrase.look-only " +
      "everyPhrase.does-what-i-ask everyPhrase.nothing-irreversible everyPhrase.custom " +
      "step.google step.microsoft step.choose step.continue step.accept step.once step.also " +
      "step.only step.both step.need step.admin step.ask title.drive title.oneDrive " +
      "title.outlookCalendar title.outlook title.gmail lead.drive lead.oneDrive lead.calendar " +
      "lead.outlookCalendar lead.outlook lead.both lead.gmail can.files can.edit can.sites " +
      "can.sheets can.calendar can.add can.change can.read can.draft can.send can.events " +
      "can.title can.hint never.files never.calendar never.email failure.drive failure.calendar " +
      "failure.gmail failure.google failure.microsoft failure.denied failure.allow " +
      "failure.expired failure.closed failure.different_account failure.start failure.finish " +
      "skip.calendar skip.files skip.email remove.label remove.open remove.title remove.failed " +
      "remove.check remove.busy remove.warning remove.also remove.loss remove.none " +
      "remove.calendar remove.files remove.email remove.and setup.steps setup.sign setup.none " +
      "setup.header setup.oauth setup.it setup.unsure setup.issuer setup.noIssuer setup.needs " +
      "setup.open setup.durable setup.title setup.desc setup.example setup.fixed setup.how " +
      "setup.once setup.detected setup.login setup.system setup.unavailable setup.wait setup.next " +
      "setup.connecting setup.tools setup.who setup.keysFailed setup.probeFailed setup.unknown " +
      "setup.notMcp setup.https setup.urlExample setup.private setup.forbidden setup.plain " +
      "setup.userinfo setup.timeout setup.refused setup.unreachable setup.dns setup.rejected " +
      "setup.route setup.unavailableHost setup.redirect setup.blocked sort.read sort.change " +
      "sort.irreversible sort.off sort.disabled sort.inputs sort.collision sort.gone sort.count " +
      "sort.size sort.total sort.unknownReason sort.new sort.changed sort.failed sort.load " +
      "sort.loading sort.empty sort.person sort.ovra sort.annotation sort.rule sort.kind " +
      "sort.previous sort.suggest sort.confirmName sort.confirm sort.done sort.later sort.limited " +
      "sort.blocked sort.hints sort.noHints sort.summary sort.scope sort.recheck sort.marked " +
      "sort.carry sort.unavailable sort.more sort.show sort.accept sort.explain sort.moved " +
      "sort.to sort.separate sort.next sort.conflict sort.only sort.temporary sort.edits " +
      "sort.sends sort.publishes sort.posts sort.pays sort.transfers sort.emails sort.notifies " +
      "sort.writes sort.notRead sort.notChange remove.unchecked where.google.account where.google.tick where.google.tickRest where.google.personal " +
      "where.google.ongoing where.choose where.continue where.accept where.microsoft.account where.microsoft.once " +
      "where.microsoft.email",
    plural: "apps.review manage.review manage.calls sort.done sort.marked sort.more sort.show sort.accept sort.explain sort.moved sort.separate",
  },
  "mail": {
    keys: "both files read readHint draft draftHint send sendHint load unavailable description " +
      "another connect google googleHint googleAction microsoft microsoftHint microsoftAction " +
      "other otherHint otherAction saveError addError signedIn address addSender sender optional " +
      "name manual example password appPassword detecting imap smtp edit port retryHint retryTest " +
      "retryAfter testSave grantsError needsReconnect thisAccount lost agent limit activity " +
      "emptyActivity ssl starttls calendarFailed filesFailed lastCheck reconnect unknown retry " +
      "hide test connected day host now minutesAgo hoursAgo daysAgo never limitLabel readAria " +
      "draftAria sendAria dailyLimit blockedDomain ownerOnly invalidRecipient providerFailure " +
      "denied permission invalid access audit.list_messages audit.get_message audit.search " +
      "audit.create_draft audit.send audit.other audit.get_attachment action.list_messages " +
      "action.get_message action.search action.create_draft action.send action.other " +
      "action.get_attachment lostLead leftBehind",
    plural: "access",
  },
  "whatsapp": {
    keys: "down teamScan teamOpen blocked attachments yours trying retry loading empty add " +
      "description selfNote choose link verify accounts steps which type dedicated recommended " +
      "dedicatedHint own yourself ownHint risk name showQr reconnectFailed expired noCode refresh " +
      "scanOvra scanOwn openOvra openOwn settings devices linkDevice point qrExpired scanned " +
      "getting waiting shaky backAccounts removeAccount newCode qrLabel relink prove from phone " +
      "sendTo only copyCode copied copy codeExpired valid connected noAgent who others number " +
      "company keep none manage reading sending approvals approve reply all allHint pausedUntil " +
      "allowAgain paused pauseAccount pausedHint pauseHint resume pause unlink agent agents " +
      "noAgents defaultHint notListed default makeDefault neverRead neverSend allowed denied " +
      "phoneNumber lookUp confirm addPerson group addGroup newGroup everyone forget " +
      "codePlaceholder replace remove copiedCode owner mention canAnswer makeDefaultLabel " +
      "denyLabel allowLabel removeLabel forgetLabel agentCount unconfined mode.dedicated " +
      "mode.self_chat mode.shared error.label_required error.generic error.offline " +
      "error.broker_unavailable error.broker_error error.bad_mode error.already_paired " +
      "error.banned error.jid_already_paired error.not_paired error.not_connected " +
      "error.not_verified error.paused error.wrong_mode error.not_found error.not_on_whatsapp " +
      "error.bad_phone error.unknown_target error.unknown_group error.default error.agent " +
      "error.team action.link action.continue status.banned status.bannedHint status.duplicate " +
      "status.duplicateHint status.ownerPaused status.ownerHint status.disabled status.unverified " +
      "status.verify status.reconnecting status.reconnectingHint status.unlinked status.closed " +
      "status.closedHint status.loggedOut status.loggedOutHint status.unknown status.unknownHint " +
      "chat.saved chat.intro chat.private chat.only chat.none chat.noChats chat.noGroups " +
      "chat.choose chat.days chat.retained chat.scan chat.open chat.reads chat.range chat.refused " +
      "chat.active chat.found chat.forget chat.sends chat.kept",
    plural: "agentCount unconfined chat.kept",
  },
  "settings": {
    keys: "tab.teams tab.language tab.models tab.voice tab.services tab.background tab.notifications " +
      "tab.diagnostics tab.email tab.whatsapp tab.calendar tab.credentials tab.connected " +
      "tab.usage tab.people title navLabel dismiss notif.title notif.desc notif.enabled " +
      "notif.test notif.testHint notif.byKind notif.sound notif.vibrate notif.pinned " +
      "notif.pinnedHint notif.chat notif.scheduled notif.visual notif.badge notif.flicker " +
      "notif.quiet notif.quietToggle notif.from notif.to notif.saveFailed voice.title voice.desc " +
      "voice.noProvider voice.sameAsConversation voices.title voices.desc voices.unavailable " +
      "voices.lang.en voices.lang.es voices.default voices.previewHint.en voices.previewHint.es " +
      "voices.preview voices.notOffered voices.thisService voices.itsDefault voices.speed " +
      "voices.previewFailed voiceProfiles.title voiceProfiles.desc voiceProfiles.loadFailed " +
      "voiceProfiles.retry voiceProfiles.none voiceProfiles.newName voiceProfiles.on " +
      "voiceProfiles.noComputers voiceProfiles.rename voiceProfiles.renameName " +
      "voiceProfiles.deleteName voiceProfiles.confirmDelete voiceProfiles.renameFailed " +
      "voiceProfiles.deleteFailed language.title language.hint language.es language.en " +
      "language.saveFailed instanceLanguage.title instanceLanguage.hint " +
      "instanceLanguage.saveFailed",
    plural: "",
  },
};
