-- The community's rooms, on the multi-user-chat service:
-- * a room message also goes to every connected resource of each member who
--   is not in the room at that moment, so that the member's client learns of
--   the room and joins it (members who are offline read the room's history
--   when they join);
-- * every room message is appended to the file named by standin_archive_file
--   (one JSON object a line: room, nick, body, ts in milliseconds), which the
--   REST service serves as the room's history;
-- * the rooms listed in the JSON file named by standin_rooms_file
--   ([{"id": .., "title": .., "members": [user names]}]) exist from the
--   start: persistent, with their members affiliated.
local st = require "util.stanza";
local jid = require "util.jid";
local json = require "util.json";
local muc = module:depends("muc");

local time = require "util.time";

local user_host = module.host:gsub("^muc%.", "");
local archive_path = module:get_option_string("standin_archive_file");

local function archive(room, stanza, body)
	if not archive_path then return; end
	local file, err = io.open(archive_path, "a");
	if not file then
		module:log("error", "cannot append to %s: %s", archive_path, err);
		return;
	end
	file:write(json.encode({
		room = jid.node(room.jid);
		nick = jid.resource(stanza.attr.from) or "";
		body = body;
		ts = math.floor(time.now() * 1000);
	}), "\n");
	file:close();
end

module:hook("muc-broadcast-message", function(event)
	local room, stanza = event.room, event.stanza;
	local body = stanza:get_child_text("body");
	if not body then return; end
	archive(room, stanza, body);
	local present = {};
	for _, occupant in room:each_occupant() do
		for real_jid in occupant:each_session() do
			present[jid.bare(real_jid)] = true;
		end
	end
	for who, affiliation in room:each_affiliation() do
		local user = prosody.bare_sessions[who];
		if affiliation ~= "outcast" and not present[who] and user then
			for _, session in pairs(user.sessions) do
				if session.full_jid then
					local copy = st.clone(stanza);
					copy.attr.to = session.full_jid;
					module:send(copy);
				end
			end
		end
	end
	-- nil: the room goes on to broadcast as usual
end);

local function seed_rooms()
	local path = module:get_option_string("standin_rooms_file");
	if not path then return; end
	local file = io.open(path, "r");
	if not file then
		module:log("warn", "no room list at %s", path);
		return;
	end
	local rooms = json.decode(file:read("*a")) or {};
	file:close();
	for _, entry in ipairs(rooms) do
		local room_jid = entry.id .. "@" .. module.host;
		local room = muc.get_room_from_jid(room_jid) or muc.create_room(room_jid);
		if room then
			room:set_persistent(true);
			if entry.title and entry.title ~= "" then room:set_name(entry.title); end
			for _, member in ipairs(entry.members or {}) do
				local member_jid = member .. "@" .. user_host;
				if not room:get_affiliation(member_jid) then
					room:set_affiliation(true, member_jid, "member");
				end
			end
			room:save(true);
		end
	end
end

module:hook_global("server-started", seed_rooms);
if prosody.start_time then seed_rooms(); end
