import "./bridge/installTransport";
import "../client/styles/look.css";
import "./desktop.css";
import { startPage } from "./boot/startPage";

startPage(document.getElementById("root"));
