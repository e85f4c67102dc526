#include "Runtime/Networking/Legacy/NetworkMessages.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

MessageIdentifier kOnServerInitialized;
MessageIdentifier kOnPlayerConnected;
MessageIdentifier kOnConnectedToServer;
MessageIdentifier kOnPlayerDisconnected;
MessageIdentifier kOnDisconnectedFromServer;
MessageIdentifier kOnFailedToConnect;
MessageIdentifier kOnFailedToConnectToMasterServer;
MessageIdentifier kOnDisconnectedFromMasterServer;
MessageIdentifier kOnMasterServerEvent;

// Named by the library's link options, so that every program linking the module keeps these
// registrations although no code refers to them yet.
extern "C" const char MoxelNetworkingMessagesLinked = 0;

namespace
{
constexpr ClassID kIntTypeID = 100000;

struct RegisterNetworkMessages
{
    RegisterNetworkMessages()
    {
        const TypeInfo* intType = GetNonObjectType(kIntTypeID);
        RegisterMessageIdentifier(&kOnServerInitialized, "OnServerInitialized",
                                  MessageIdentifier::kSendToScripts, intType, "NetworkPlayer");
        RegisterMessageIdentifier(&kOnPlayerConnected, "OnPlayerConnected", MessageIdentifier::kSendToScripts,
                                  intType, "NetworkPlayer");
        RegisterMessageIdentifier(&kOnConnectedToServer, "OnConnectedToServer",
                                  MessageIdentifier::kSendToScripts, nullptr, nullptr);
        RegisterMessageIdentifier(&kOnPlayerDisconnected, "OnPlayerDisconnected",
                                  MessageIdentifier::kSendToScripts, intType, "NetworkPlayer");
        RegisterMessageIdentifier(&kOnDisconnectedFromServer, "OnDisconnectedFromServer",
                                  MessageIdentifier::kSendToScripts, intType, "NetworkDisconnection");
        RegisterMessageIdentifier(&kOnFailedToConnect, "OnFailedToConnect", MessageIdentifier::kSendToScripts,
                                  intType, "NetworkConnectionError");
        RegisterMessageIdentifier(&kOnFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer",
                                  MessageIdentifier::kSendToScripts, intType, "NetworkConnectionError");
        RegisterMessageIdentifier(&kOnDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer",
                                  MessageIdentifier::kSendToScripts, intType, "NetworkDisconnection");
        RegisterMessageIdentifier(&kOnMasterServerEvent, "OnMasterServerEvent",
                                  MessageIdentifier::kSendToScripts, intType, "MasterServerEvent");
    }
} s_RegisterNetworkMessages;
} // namespace
