-- The community's rooms, on the multi-user-chat service:
-- * rooms are members-only: only those affiliated with a room enter it,
--   read its history and post in it;
-- * a room message also goes to every connected resource of each member who
--   is not in the room at that moment, so that the member's client learns of
--   the room and joins it; a member who is offline gets it from the offline
--   store at the next login, as the community's server delivers it;
-- * every room message is appended to the file named by standin_archive_file
--   (one JSON object a line: room, from (the sender's real bare address),
--   body, ts in milliseconds), which the REST service serves as the room's
--   history;
-- * every room a client creates is appended to standin_held_file (room,
--   owner), so that the REST service never hands it to anyone else, and so is
--   every change of a room's members (room, member, affiliation), so that the
--   REST service knows who is in a room;
-- * a client may create an organisation chat only as one of its two people,
--   or to hand a peer it chats with over to a colleague (转单: the room of
--   the colleague and that peer),
--   and a customer-service room only as its customer or as an agent;
-- * the service's room list (disco#items on the service) names, for the
--   asking user, the rooms that user belongs to;
-- * the rooms listed in the JSON file named by standin_rooms_file
--   ({"rooms": [{"id", "title", "members": [user names]}], "users":
--   {name: {"id", "organ", "agent", "serviceRooms"}}}) exist from the start:
--   persistent, with their members affiliated.
local st = require "util.stanza";
local jid = require "util.jid";
local json = require "util.json";
local muc = module:depends("muc");

local time = require "util.time";

local user_host = module.host:gsub("^muc%.", "");
local archive_path = module:get_option_string("standin_archive_file");
local held_path = module:get_option_string("standin_held_file");

local users = {};

local function append_line(path, record)
	if not path then return; end
	local file, err = io.open(path, "a");
	if not file then
		module:log("error", "cannot append to %s: %s", path, err);
		return;
	end
	file:write(json.encode(record), "\n");
	file:close();
end

-- Kept by the user host's offline module, which adds the delay stamp when it
-- hands the message over.
local function store_offline(who, stanza)
	local host = prosody.hosts[user_host];
	if not host or jid.host(who) ~= user_host then return; end
	local copy = st.clone(stanza);
	copy.attr.to = who;
	if not host.events.fire_event("message/offline/handle", { username = jid.node(who), origin = host, stanza = copy }) then
		module:log("warn", "room message for %s not kept offline", who);
	end
end

-- A session whose connection ended unclosed waits, without a connection, to
-- be resumed; what went to it is lost when it is replaced or expires (its
-- queue drops room lines, and keeps only its newest 500), so the member counts
-- as offline while only such sessions are left.
local function connected_sessions(who)
	local connected = {};
	local user = prosody.bare_sessions[who];
	for _, session in pairs(user and user.sessions or {}) do
		if session.full_jid and not session.hibernating then
			connected[#connected + 1] = session;
		end
	end
	return connected;
end

local function sender_of(room, stanza)
	local occupant = room:get_occupant_by_nick(stanza.attr.from);
	if occupant and occupant.bare_jid then return occupant.bare_jid; end
	return nil;
end

module:hook("muc-broadcast-message", function(event)
	local room, stanza = event.room, event.stanza;
	local body = stanza:get_child_text("body");
	if not body then return; end
	local from = sender_of(room, stanza);
	if from then
		append_line(archive_path, {
			room = jid.node(room.jid);
			from = from;
			body = body;
			ts = math.floor(time.now() * 1000);
		});
	end
	local present = {};
	for _, occupant in room:each_occupant() do
		for real_jid in occupant:each_session() do
			present[jid.bare(real_jid)] = true;
		end
	end
	for who, affiliation in room:each_affiliation() do
		local connected = connected_sessions(who);
		if affiliation ~= "outcast" and not present[who] and #connected > 0 then
			for _, session in ipairs(connected) do
				local copy = st.clone(stanza);
				copy.attr.to = session.full_jid;
				module:send(copy);
			end
		elseif affiliation ~= "outcast" and not present[who] then
			store_offline(who, stanza);
		end
	end
	-- nil: the room goes on to broadcast as usual
end);

local function organ_room_of(u, v)
	return ("organ_0_%d_%d_%d_%d"):format(math.max(u.organ, v.organ), math.min(u.organ, v.organ),
		math.max(u.id, v.id), math.min(u.id, v.id));
end

-- A hand-over (转单): the creator passes a peer it chats with to a colleague.
local function hands_over(user, creator, colleague_id, peer_id)
	local colleague, peer;
	for _, other in pairs(users) do
		if other.id == colleague_id then colleague = other; end
		if other.id == peer_id then peer = other; end
	end
	if not (colleague and peer and user.organ and peer.organ) or colleague.organ ~= user.organ then
		return false;
	end
	local own = muc.get_room_from_jid(organ_room_of(user, peer) .. "@" .. module.host);
	local affiliation = own and own:get_affiliation(creator);
	return affiliation ~= nil and affiliation ~= "none" and affiliation ~= "outcast";
end

-- Who may create a room of this name.
local function may_create(room_node, creator)
	local node = jid.node(creator);
	local user = users[node];
	if jid.host(creator) ~= user_host or not user then return false; end
	local a, b = room_node:match("^organ_0_%d+_%d+_(%d+)_(%d+)$");
	if room_node:match("^organ_0_") then
		if a == nil then return false; end
		a, b = tonumber(a), tonumber(b);
		if a == user.id or b == user.id then return true; end
		return hands_over(user, creator, a, b) or hands_over(user, creator, b, a);
	end
	if room_node:match("^jzt_0_") or room_node:match("^jzt_4_") then
		if user.agent then return true; end
		for _, own in ipairs(user.serviceRooms or {}) do
			if own == room_node then return true; end
		end
		return false;
	end
	return true;
end

module:hook("muc-room-pre-create", function(event)
	local room, stanza = event.room, event.stanza;
	local creator = jid.bare(stanza.attr.from);
	if not may_create(jid.node(room.jid), creator) then
		event.origin.send(st.error_reply(stanza, "auth", "forbidden", nil, room.jid));
		return true;
	end
end, 10);

-- After the service's defaults and the owner's affiliation.
module:hook("muc-room-pre-create", function(event)
	local room = event.room;
	room:set_members_only(true);
	append_line(held_path, { room = jid.node(room.jid), owner = jid.bare(event.stanza.attr.from) });
end, -10);

module:hook("muc-set-affiliation", function(event)
	if not event.jid then return; end
	append_line(held_path, { room = jid.node(event.room.jid), member = jid.bare(event.jid),
		affiliation = event.affiliation or "none" });
end);

-- Members only, whatever a room's configuration says.
module:hook("muc-occupant-pre-join", function(event)
	local room, stanza = event.room, event.stanza;
	if event.is_new_room then return; end
	local affiliation = room:get_affiliation(stanza.attr.from);
	if not affiliation or affiliation == "none" or affiliation == "outcast" then
		event.origin.send(st.error_reply(stanza, "auth", "registration-required", nil, room.jid));
		return true;
	end
end, 20);

-- The rooms the asking user belongs to.
module:hook("iq-get/host/http://jabber.org/protocol/disco#items:query", function(event)
	local origin, stanza = event.origin, event.stanza;
	if stanza.tags[1].attr.node then return; end
	local who = jid.bare(stanza.attr.from);
	local reply = st.reply(stanza):query("http://jabber.org/protocol/disco#items");
	for room in muc.each_room() do
		local affiliation = room:get_affiliation(who);
		if affiliation and affiliation ~= "none" and affiliation ~= "outcast" then
			reply:tag("item", { jid = room.jid, name = room:get_name() }):up();
		end
	end
	origin.send(reply);
	return true;
end, 10);

local function seed_rooms()
	local path = module:get_option_string("standin_rooms_file");
	if not path then return; end
	local file = io.open(path, "r");
	if not file then
		module:log("warn", "no room list at %s", path);
		return;
	end
	local seed = json.decode(file:read("*a")) or {};
	file:close();
	users = seed.users or {};
	for _, entry in ipairs(seed.rooms or {}) do
		local room_jid = entry.id .. "@" .. module.host;
		local room = muc.get_room_from_jid(room_jid) or muc.create_room(room_jid);
		if room then
			room:set_persistent(true);
			room:set_members_only(true);
			room:set_hidden(true);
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
	-- Rooms clients made in an earlier run: members-only as well.
	for room in muc.each_room() do
		if not room:get_members_only() then
			room:set_members_only(true);
			room:save(true);
		end
	end
end

module:hook_global("server-started", seed_rooms);
if prosody.start_time then seed_rooms(); end
