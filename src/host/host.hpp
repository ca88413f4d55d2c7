#pragma once
// The consent layer, one header per concern: every command that asks the person before
// the agent may act on this computer.
#include "host/approvals.hpp"
#include "host/folders.hpp"
#include "host/settings.hpp"
#include "host/tool_servers.hpp"
#include "host/voice_terminal_service.hpp"
