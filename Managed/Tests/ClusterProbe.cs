// Script side of the cluster binding tests: every ClusterInput read of one input as one line of
// text (axis, button, tracker position and rotation), the setters and definitions as scripts call
// them, and the ClusterNetwork properties.
using System.Globalization;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class ClusterProbe
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        public static string Read(string name)
        {
            Vector3 p = ClusterInput.GetTrackerPosition(name);
            Quaternion q = ClusterInput.GetTrackerRotation(name);
            return F(ClusterInput.GetAxis(name)) + " " + (ClusterInput.GetButton(name) ? "1" : "0") + " " +
                   F(p.x) + " " + F(p.y) + " " + F(p.z) + " " + F(q.x) + " " + F(q.y) + " " + F(q.z) + " " + F(q.w);
        }

        public static string Write(string name, float value)
        {
            ClusterInput.SetAxis(name, value);
            ClusterInput.SetButton(name, true);
            ClusterInput.SetTrackerPosition(name, new Vector3(value, value + 1, value + 2));
            ClusterInput.SetTrackerRotation(name, new Quaternion(0, 0, value, 1));
            return Read(name);
        }

        public static string Define(bool edit, string name, string device, string server, int index, int type)
        {
            bool result = edit ? ClusterInput.EditInput(name, device, server, index, (ClusterInputType)type)
                               : ClusterInput.AddInput(name, device, server, index, (ClusterInputType)type);
            return result ? "true" : "false";
        }

        public static string Connected(string name)
        {
            return ClusterInput.CheckConnectionToServer(name) ? "true" : "false";
        }

        public static string Network(int newIndex)
        {
            string before = (ClusterNetwork.isMasterOfCluster ? "master" : "not-master") + " " +
                            (ClusterNetwork.isDisconnected ? "disconnected" : "connected") + " " +
                            ClusterNetwork.nodeIndex;
            ClusterNetwork.nodeIndex = newIndex;
            return before + " " + ClusterNetwork.nodeIndex;
        }
    }
}
