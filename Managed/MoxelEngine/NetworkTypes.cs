// The script-side types of the legacy networking that script messages and callbacks take.
using System;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    // Why the connection to the server ended.
    public enum NetworkDisconnection
    {
        LostConnection = 20,
        Disconnected = 19,
    }

    // Marks a method as callable by remote procedure calls.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = true)]
    public sealed class RPC : Attribute
    {
    }

    // The data a network view synchronises; m_Ptr is the engine's stream.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class BitStream
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649
    }

    // A player of the network session.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkPlayer
    {
        internal int index;

        public NetworkPlayer(string ip, int port)
        {
            index = -1;
        }
    }

    // The identity of a network view across the session.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkViewID
    {
        int a;
        int b;
        int c;
    }

    // Who sent a network message, and when.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkMessageInfo
    {
        double m_TimeStamp;
        NetworkPlayer m_Sender;
        NetworkViewID m_ViewID;

        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
    }

    // One game that a master server lists.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class HostData
    {
        public bool useNat;
        public string gameType;
        public string gameName;
        public int connectedPlayers;
        public int playerLimit;
        public string[] ip;
        public int port;
        public bool passwordProtected;
        public string comment;
        public string guid;
    }
}
