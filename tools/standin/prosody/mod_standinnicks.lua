-- On the multi-user-chat service: an occupant's nickname is the joining
-- account's own user name, so that a nickname never names another member
-- (clients take a room message's sender from it), and no member can speak
-- as the room itself ("systemmucuser"). Rooms show every occupant's real
-- address to all occupants.
local st = require "util.stanza";
local jid = require "util.jid";

local function own_nick(event, occupant)
	local nick = jid.resource(occupant.nick);
	if nick == jid.node(event.stanza.attr.from) then return; end
	event.origin.send(st.error_reply(event.stanza, "cancel", "not-acceptable",
		"The nickname must be your own user name", event.room.jid));
	return true;
end

module:hook("muc-occupant-pre-join", function(event)
	return own_nick(event, event.occupant);
end, 30);

module:hook("muc-occupant-pre-change", function(event)
	return own_nick(event, event.dest_occupant);
end, 30);

-- Every room, made now, seeded or restored, shows real addresses before
-- anyone enters it.
local function show_real_addresses(room)
	if room:get_whois() ~= "anyone" then
		room:set_whois("anyone");
		if room:get_persistent() then room:save(true); end
	end
end

module:hook("muc-room-pre-create", function(event)
	show_real_addresses(event.room);
end, -20);

module:hook("muc-occupant-pre-join", function(event)
	show_real_addresses(event.room);
end, 40);

-- A room configured otherwise later still shows them.
module:hook("muc-config-submitted/muc#roomconfig_whois", function(event)
	event.room:set_whois("anyone");
end, -100);
