import "./bridge/installTransport";
import "../client/styles/look.css";
import "./desktop.css";
import "./boot/boot.css";
import { startPage } from "./boot/startPage";

startPage(document.getElementById("root"));
