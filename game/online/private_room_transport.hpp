// PrivateRoomTransport: a private online room, a room of the room protocol whose phones meet in a
// plain realtime match of the game server instead of on the local network. Switched off in this
// build (online_endpoint::ONLINE_ENABLED): the room transport never makes one; tests drive it.
//
// The room is a star: a guest sends only to the host and takes only the host's packets; the host
// sends to each guest. Peer ids are realtime session ids.
//
// Wire (over net::WebSocketClient, route /ws?token=): match_create or match_join {match_id}, then
// match data addressed to presences: op code 28, the room message's JSON text (at most
// MAX_PACKET bytes), or for peers that announced the codec the wire codec's text of it; op code
// 29, the capabilities packet {"codec": "deflate-json-v1"} (ignored above 128 bytes). Received
// data must come from a known presence whose user id matches the one recorded for its session,
// and is dropped above MAX_PACKET bytes; a "qz_zip" message is taken only from a codec peer.
//
// Invariants: every awaited step checks `active` and the generation, so a closed or replaced
// opening ends without effect; the session token never reaches a log.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/net/game_server_client.hpp"
#include "engine/net/websocket_client.hpp"
#include "game/room/traffic_metrics.hpp"

namespace velkstra::game {

class AccessGate;
class AccountService;

class PrivateRoomTransport : public Node {
public:
    static constexpr int ROOM_OP = 28;
    static constexpr int CAPABILITIES_OP = 29;
    static constexpr std::size_t MAX_PACKET = 32768;
    static constexpr std::size_t MAX_CAPABILITIES = 128;
    static constexpr double CONNECT_TIMEOUT_SECONDS = 8.0;

    static constexpr std::string_view BAD_INVITATION = "Invitation en ligne invalide.";
    static constexpr std::string_view NO_DEVICE = "Impossible de préparer la connexion sur cet appareil.";
    static constexpr std::string_view SERVER_DOWN = "Serveur indisponible. Vérifie ta connexion Internet.";
    static constexpr std::string_view INTERRUPTED = "Connexion au serveur interrompue.";
    static constexpr std::string_view NO_ROOM = "Salon introuvable ou invitation expirée.";
    static constexpr std::string_view HOST_LEFT = "Le téléphone hôte a quitté le salon.";
    static constexpr std::string_view SATURATED = "Connexion saturée ou interrompue. Reconnexion nécessaire.";
    static constexpr std::string_view ACCOUNT_CHANGED = "Le compte a changé. Relance la partie avec ce compte.";

    PrivateRoomTransport();
    ~PrivateRoomTransport() override;

    /// The installation device id (64 hex characters), or "" when it cannot be kept.
    static std::string device_id();

    // --- set before `open` ---
    std::string scheme;  ///< "wss", or "ws" on the debug loopback route
    std::string host;
    int port = 0;
    std::string ca_file;
    std::shared_ptr<net::HttpTransport> http_transport;
    const AccessGate* gate = nullptr;
    /// Signs in through this shared account when set (the public route); else by device id.
    AccountService* account = nullptr;
    std::shared_ptr<TrafficMetrics> traffic;

    // --- state ---
    bool active = false;
    std::int64_t generation = 0;
    std::string local_id, host_id, match_id, invitation_endpoint;
    std::int64_t bytes_sent = 0;
    std::int64_t bytes_received = 0;

    Signal<std::string, std::string, std::string> connected;  // own id, host id, room key
    Signal<std::string, Record> received;
    Signal<std::string> peer_left;
    Signal<std::string> failed;

    /// Creates a room (`create`, `endpoint` the public ENDPOINT) or joins the invitation's.
    void open(std::string_view endpoint, bool create, std::string_view key = "");
    bool send_to(const std::string& recipient, const Record& message, bool reliable = true);
    bool send_to(const std::string& recipient, const Record& message, bool reliable, Record& encoded);
    /// `encoded`: one record per broadcast, shared by its sends (the texts are kept in it).
    bool send_many(const std::vector<std::string>& recipients, const Record& message, bool reliable, Record& encoded);
    void announce_capabilities(const std::vector<std::string>& peers);
    void disconnect_peer(const std::string& peer);
    void close();

    bool codec_peer(const std::string& id) const { return codec_peers_.count(id) > 0; }
    bool knows(const std::string& id) const { return presences_.count(id) > 0; }

    void process(double delta) override;
    void exit_tree() override { close(); }

private:
    struct Presence {
        std::string session_id;
        std::string user_id;
    };

    void fail(std::string_view reason);
    void signed_in(const net::GameServerSession& session);
    void on_message(const std::string& text);
    void on_answer(const Record& answer);
    void on_data(const Record& data);
    void on_presence(const Record& event);
    void add_presence(const Record& presence);
    bool send_group(const std::vector<Presence>& group, int op, const std::string& text, bool reliable);
    bool hosting() const { return !local_id.empty() && local_id == host_id; }

    std::unique_ptr<net::GameServerClient> client_;
    net::GameServerSession session_;
    std::unique_ptr<net::WebSocketClient> socket_;
    bool create_ = false;
    std::string key_;
    std::string target_match_;
    std::string invited_host_;
    std::string cid_;
    bool joined_ = false;
    std::map<std::string, Presence> presences_;
    std::set<std::string> blocked_;
    std::set<std::string> codec_peers_;
    std::set<std::string> capabilities_seen_;
    AccountService* watched_ = nullptr;  // the shared account whose session changes are followed
    void account_changed();
};

}  // namespace velkstra::game
