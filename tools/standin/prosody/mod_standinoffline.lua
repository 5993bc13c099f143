-- A user's offline store goes out in parts, each one written before the next
-- is prepared, as the community's server streams a backlog: prosody's own
-- handler prepares every line before the first leaves, so a client met by
-- thousands of lines waits for all of them before it can read one. The lines,
-- their order and their delay stamps are those prosody's handler sends; the
-- store is emptied once the last has gone, as there, and a session that ends
-- midway leaves only what it was not sent.
--
-- The lines are also held in memory as they are stored: the store's file is a
-- script of every line, which takes longer to load and parse than to send
-- them, and a user's file is read once per run of the server, at the first
-- line kept for the user or the first login, whichever comes first.
--
-- A test may hold a user's store back: while the file "offline-<username>"
-- is in the folder named by standin_hold_folder, a login's lines wait.
local datetime = require "util.datetime";
local jid_split = require "util.jid".split;
local lfs = require "lfs";
local st = require "util.stanza";

local store = module:open_store("offline", "archive");
local part_size = module:get_option_number("standin_offline_part", 200);
local hold_folder = module:get_option_string("standin_hold_folder");

local function held_back(username)
	return hold_folder ~= nil and lfs.attributes(hold_folder .. "/offline-" .. username, "mode") == "file";
end

local held = {}; -- username -> { { stanza =, when = }, ... } as in the store
local sending = {}; -- username -> true while a login is being sent them
-- A session's request to enable carbons, answered once its lines are out:
-- prosody's handler sends them all before it reads the session's next
-- stanza, and clients take that answer as the end of what was kept.
local awaiting = {}; -- session -> true while its lines are held or going out
local deferred = {}; -- session -> the carbons event left to answer

module:hook("iq-set/self/urn:xmpp:carbons:2:enable", function(event)
	local origin = event.origin;
	if awaiting[origin] and not origin.destroyed then
		deferred[origin] = event;
		return true;
	end
end, 10);

local function answer_deferred(origin)
	awaiting[origin] = nil;
	local event = deferred[origin];
	deferred[origin] = nil;
	if event and not origin.destroyed then
		module:fire_event("iq-set/self/urn:xmpp:carbons:2:enable", event);
	end
end

local function held_lines(username)
	local lines = held[username];
	if lines then
		return lines;
	end
	local data, err = store:find(username);
	if not data then
		module:log("warn", "offline store of %s unreadable: %s", username, tostring(err));
		return nil;
	end
	lines = {};
	for _, stanza, when in data do
		lines[#lines + 1] = { stanza = stanza, when = when };
	end
	held[username] = lines;
	return lines;
end

-- Takes the place of prosody's handler (which runs after this one only when
-- this one declines): the same store, the same record.
module:hook("message/offline/handle", function(event)
	local origin, stanza = event.origin, event.stanza;
	local to = stanza.attr.to;
	local username = to and jid_split(to) or origin.username;
	local lines = held_lines(username);
	if not lines then
		return;
	end
	local when = os.time();
	local ok = store:append(username, nil, stanza, when, "");
	if ok then
		lines[#lines + 1] = { stanza = st.clone(stanza), when = when };
	end
	return ok;
end, 1);

local broadcast;

module:hook("message/offline/broadcast", function(event)
	return broadcast(event.origin);
end, 1);

broadcast = function(origin)
	local username, host = origin.username, origin.host;
	if held_back(username) then
		awaiting[origin] = true;
		module:add_timer(0.1, function()
			if origin.destroyed then
				awaiting[origin] = nil;
				deferred[origin] = nil;
				return;
			end
			if held_back(username) then
				return 0.1;
			end
			broadcast(origin);
		end);
		return true;
	end
	-- Another resource's login is being sent them: prosody's handler, which
	-- sends all at once, would have left nothing for this one either.
	if sending[username] then
		answer_deferred(origin);
		return true;
	end
	local lines = held_lines(username);
	if not lines or #lines == 0 then
		answer_deferred(origin);
		return true;
	end
	sending[username] = true;
	awaiting[origin] = true;
	local sent = 0;
	local function finish()
		sending[username] = nil;
		answer_deferred(origin);
		-- Lines kept while the parts went out (the user's sessions all gone
		-- meanwhile) follow the unsent ones, in the store as here.
		local rest = #lines - sent;
		local ok = store:delete(username, rest > 0 and { truncate = rest } or nil);
		if not ok then
			module:log("warn", "offline store of %s not emptied", username);
			held[username] = nil; -- read again from what the store kept
			return;
		end
		local left = {};
		for i = sent + 1, #lines do
			left[#left + 1] = lines[i];
		end
		held[username] = left;
	end
	-- True while lines are left to send.
	local function send_some()
		if origin.destroyed then
			return false;
		end
		for _ = 1, part_size do
			local line = lines[sent + 1];
			if not line then
				return false;
			end
			line.stanza:tag("delay", { xmlns = "urn:xmpp:delay", from = host, stamp = datetime.datetime(line.when) }):up();
			origin.send(line.stanza);
			sent = sent + 1;
		end
		return true;
	end
	local function send_part()
		local ok, more = pcall(send_some);
		if not ok then
			module:log("error", "sending the offline store of %s: %s", username, tostring(more));
		end
		if ok and more then
			return 0;
		end
		-- Also after a failure: a later login must not find it still sending.
		finish();
	end
	if send_part() then
		module:add_timer(0, send_part);
	end
	return true;
end;

-- Room lines for a user whose only sessions wait to be resumed are kept here
-- (they would be lost with such a session): a resumed one is sent them, as no
-- login's presence asks for them again.
module:hook("smacks-hibernation-end", function(event)
	local session = event.resumed;
	if session and not session.destroyed and session.username then
		broadcast(session);
	end
end);
