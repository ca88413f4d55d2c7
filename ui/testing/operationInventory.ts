// Every operation the web client's REST client offers, by the first path
// segment under "/api" that its requests go to ("" for the one that sends
// nothing). Nested groups of the client are written as "group.operation".
// The inventory check compares the route table and the client against this
// list, so an operation can neither go missing nor appear unlisted, and none
// can move to another part of the platform's interface unnoticed.
export const operationInventory: Readonly<Record<string, string>> = {
  "/teams": "createTeamAgent setTeamAgentManager listMyTeams listTeamAgents listTeamConversations " +
    "getTeamSessionMessages listAgentWide getAgentWideTopic createAgentWideTopic " +
    "editAgentWideTopic getTeamAgentSettings editTeamAgentSettings removeAgentWideTopic " +
    "teams.members teams.invites teams.createInvite teams.inviteLink teams.resendInvite " +
    "teams.revokeInvite teams.create teams.remove teamChannels.list teamChannels.get " +
    "teamChannels.create teamChannels.update teamChannels.threads teamChannels.createThread " +
    "teamChannels.messages teamChannels.post teamCalendar.get teamCalendar.ask " +
    "teamCalendar.cancelRequest teamCalendar.setAudience teamCalendar.putServices " +
    "teamCalendar.putRules teamCalendar.remove teamCalendar.remind teamCalendar.seen " +
    "teamWhatsApp.get teamWhatsApp.link teamWhatsApp.pair teamWhatsApp.status " +
    "teamWhatsApp.unlink teamWhatsApp.setAccess teamWhatsApp.contacts teamWhatsApp.groups " +
    "teamWhatsApp.setGroup teamWhatsApp.me teamWhatsApp.verifyMe teamWhatsApp.forgetMe",
  "/sessions": "deleteMessage getSessionBlock getHeartbeat setHeartbeat getPromptLogging setPromptLogging " +
    "getMessagePrompt clearPrompts getThreadContext setThreadContext createSession listSessions " +
    "listProcesses getSession updateSession deleteSession sendMessage getMessages " +
    "getWorkspaceFiles getWorkspaceDir getFileContent downloadFile fetchSessionMedia " +
    "saveFileToHome writeFile deleteFile uploadFiles createDirectory reportIncident",
  "/channels": "listChannels getChannel createChannel updateChannel archiveChannel addChannelMember " +
    "removeChannelMember listThreads createThread getThreadMessages postThreadMessage " +
    "postThreadMessageWithAttachments queueThreadMessage cancelThreadQueue stopThreadProcessing " +
    "runThreadTurn getChannelFiles getChannelDir getChannelFileContent deleteChannelFile " +
    "createChannelDirectory downloadChannelFile getThreadNotified setThreadNotified " +
    "fetchChannelMedia uploadChannelFiles",
  "/agents": "listAgents getAgent createAgent updateAgent deleteAgent listAgentSkills createFromTemplate " +
    "getAgentTemplate updateTemplateFillins unlinkTemplate getRoutine patchRoutine addRoutine " +
    "deleteRoutine setKeepsWatch listAgentDocs getAgentDoc createAgentDoc updateAgentDoc " +
    "deleteAgentDoc getAgentSshKey generateAgentSshKey replaceAgentSshKey getUnifiedDmFeed",
  "/mcp": "listMcpServers getMcpServer probeMcpServer listMcpCredentials addMcpServer " +
    "createFilesFromConnection setMcpServerCredential listMcpAgentCredentials " +
    "setMcpAgentCredential removeMcpAgentCredential renameMcpServer disconnectMcpServer " +
    "listMcpDisconnected setMcpServerEnabled listMcpTools setMcpToolKind confirmMcpTool " +
    "acceptMcpTools listMcpGrants putMcpGrant setMcpLater deleteMcpGrant listMcpActivity " +
    "refreshMcpServer",
  "/chats": "chats.accounts chats.access chats.putAccess chats.groups chats.lookup chats.chatsRead " +
    "chats.forget chats.send chats.cancelSend chats.draftAttachment " +
    "chats.downloadDraftAttachment chats.setRetention",
  "/home": "downloadAgentHomeFile getAgentHomeFiles getAgentHomeDir getAgentHomeFileContent " +
    "getHomeFiles getHomeFileContent downloadHomeFile writeHomeFile deleteHomeFile " +
    "createHomeDirectory uploadHomeFiles uploadAgentHomeFiles",
  "/usage": "getUsagePrices putUsageModelPrice putUsageServicePrice getPersonUsageReport " +
    "listUsagePackages createUsagePackage updateUsagePackage archiveUsagePackage " +
    "assignUsagePackage grantUsage getPersonUsagePeriods getMyUsage",
  "/admin": "listPeople addPerson updatePerson setPersonPassword retryPersonSetup createTeam " +
    "addTeamMember listSystemCredentials putSystemCredential deleteSystemCredential",
  "/whatsapp": "whatsapp.availability whatsapp.listAccounts whatsapp.createAccount whatsapp.patchAccount " +
    "whatsapp.deleteAccount whatsapp.pair whatsapp.status whatsapp.startVerification " +
    "whatsapp.setAgents whatsapp.setSwitches",
  "/calendar": "listCalendarAccounts createCalendarFromConnection connectCalendarAccount " +
    "deleteCalendarAccount listCalendarCalendars setCalendarsInUse getCalendarGrants " +
    "setCalendarGrants getCalendarAudit",
  "/mail": "listMailAccounts createMailFromConnection mailAutoconfig createMailAccount " +
    "updateMailAccount deleteMailAccount testMailAccount setMailGrants getMailAudit",
  "/workflows": "listWorkflows createWorkflow getWorkflow updateWorkflow deleteWorkflow toggleWorkflow " +
    "runWorkflow getWorkflowRuns getWorkflowRun",
  "/me": "getMe teamCalendar.mine teamCalendar.request teamCalendar.decline teamCalendar.startSignIn " +
    "teamCalendar.checkSignIn teamCalendar.setShare teamCalendar.disconnect",
  "/credentials": "listCredentials getCredentialGrants setCredentialGrants storeCredential " +
    "updateCredentialMetadata deleteCredential verifyCredential",
  "/providers": "listProviders createProvider updateProvider detectProviderDialect detectProviderMedia " +
    "deleteProvider setDefaultProvider",
  "/edge": "listEdgeComputers getVoiceRules checkVoiceRules putVoiceRules createEdgePairingCode " +
    "signOutEdgeComputer",
  "/services": "listServiceAdapters listServices listServiceKeys createService updateService deleteService",
  "/decision-models": "listDecisionModels listDecisionAdapters createDecisionModel updateDecisionModel " +
    "deleteDecisionModel",
  "/tts": "getTTSConfig synthesize getTTSVoices previewVoice synthesizeStream",
  "/connections": "connectionProviders listConnections startConnection checkConnection",
  "/inbox": "getInbox dismissNotice joinInvitation declineInvitation",
  "/model-aliases": "listAliases listCanonicalModels createAlias deleteAlias",
  "/approvals": "getApprovals getApproval settleApproval",
  "/improvements": "listImprovements getImprovement revertImprovement",
  "/templates": "listTemplates estimateTemplate getTemplate",
  "/transcribe": "transcribeStreamWsUrl getTranscribeConfig transcribeRaw",
  "/voice": "listVoiceProfiles renameVoiceProfile deleteVoiceProfile",
  "/work-sessions": "listWorkSessions stopWorkSession steerWorkSession",
  "/agent-dms": "getAgentDmsAvailability getAgentDms",
  "/nodes": "listNodes setNodeShared",
  "/processes": "processOutput stopProcess",
  "/settings": "getSettings updateSettings",
  "/attachments": "getAttachmentsAvailability",
  "/deliverables": "downloadDeliverable",
  "/dm-chat-view": "getDmChatViewAvailability",
  "/routing": "correctRouting",
  "/terminal": "getTerminalAvailability",
  "/threads": "markThreadRead",
  "/unified-dms": "getUnifiedDmsAvailability",
  "/ws": "terminalWsUrl",
  "": "setCurrentAgent",
};
